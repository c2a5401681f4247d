/*
 * Starts an X server through a shell script and learns its display number from a pipe. The
 * constructor blocks until a line arrives, the pipe ends or a minute passes; without a number the
 * display stays empty and an error is set.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace support {

Xvfb::Xvfb(const std::string& size) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  ChildOptions options;
  options.pass_fd = fds[1];
  options.log_path = "/dev/null";
  server_.emplace(std::vector<std::string>{"sh", PICSHOW_TOOLS_DIR "/xvfb-server.sh", "3", size},
                  options);
  // While this write end stayed open, read could not see the pipe end, and a failed start would
  // use up the whole deadline.
  close(fds[1]);
  // The server writes its number once it accepts clients; the pipe ends
  // without one when it fails to start.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd p{fds[0], POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline &&
         number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    Kill();
    return;
  }
  // The text "99\n" has become "99" by now, giving ":99".
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (!server_ || !server_->running()) return;
  server_->Signal(SIGTERM);
  // Forced only if SIGTERM has not ended it within the wait.
  if (!server_->Wait(2)) server_->Kill();
}

void Xvfb::Kill() {
  if (server_) server_->Kill();
}

}  // namespace support
