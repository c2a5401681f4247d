/*
 * Runs programs and a private X server for desktop tests, and looks at the result from outside.
 * Both kinds of process start through one fork-and-exec helper and are killed and reaped by the
 * destructors of the objects that hold their pids. Command-line tools run to completion with their
 * output in a temporary file, which is then parsed as a window id or an image. A separate Xlib
 * connection counts new windows, sends close requests and checks visibility; counting needs the
 * watch to be set up first.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

extern char** environ;

namespace desktop_test {
namespace {

using Clock = std::chrono::steady_clock;

// Starts from this process's environment and applies the changes on top, so a change wins over an
// inherited value. A change without a value removes the variable, while an empty string leaves it
// set as "NAME=".
std::vector<std::string> Environment(const std::vector<EnvChange>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq != nullptr) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const EnvChange& c : changes) {
    if (c.value) {
      env[c.name] = *c.value;
    } else {
      env.erase(c.name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The pointers refer into the given strings, which must outlive the result and stay unmodified.
// The closing null is the terminator exec expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// fork and exec; in the child, fds are set up by setup.
pid_t Spawn(std::vector<std::string> argv, const std::string& directory,
            const std::vector<EnvChange>& env, int out_fd, int err_fd, int keep_fd) {
  // Everything that allocates is built before fork: another thread may hold the heap lock at that
  // moment, and the child would then wait for it forever.
  std::vector<std::string> envs = Environment(env);
  std::vector<char*> argp = Pointers(argv);
  std::vector<char*> envp = Pointers(envs);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls from here on.
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, 0);
  if (out_fd >= 0) dup2(out_fd, 1);
  if (err_fd >= 0) dup2(err_fd, 2);
  // The copies on 0 to 2 are in place by now, so the originals can go. A keep_fd of -1 matches
  // nothing and closes the whole range.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  // Failures in the child reach the parent only as exit codes: 126 for the directory, 127 for the
  // exec.
  if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
  execvpe(argp[0], argp.data(), envp.data());
  _exit(127);
}

int OpenForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// mkstemp creates the file and replaces the X's in place, so the name is already reserved on
// return. The caller has to delete it.
std::string TempPath(const char* what) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/picshow-" +
                      what + "-XXXXXX";
  const int fd = mkstemp(templ.data());
  if (fd >= 0) close(fd);
  return templ;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<EnvChange>& env, const std::string& out_path,
             const std::string& err_path) {
  const int out = OpenForWriting(out_path);
  const int err = OpenForWriting(err_path);
  pid_ = Spawn(argv, directory, env, out, err, -1);
  if (out >= 0) close(out);
  if (err >= 0) close(err);
}

Child::~Child() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    Wait(5);
  }
}

// Polls every 5 ms and reaps the process at most once; later calls answer from ended_, since the
// pid may by then belong to another process. With 0 seconds it checks exactly once. A death by
// signal sets signal_ and leaves exit_code_ as it was.
bool Child::Wait(double seconds) {
  if (ended_) return true;
  if (pid_ <= 0) return false;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      ended_ = true;
      if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool Child::running() { return !Wait(0); }

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  // -displayfd: the server takes the first free display number and writes
  // it to the pipe once it accepts clients.
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                "-nolisten", "tcp", "-noreset"},
               "", {}, -1, quiet, fds[1]);
  // With the parent's copy closed, a server that dies early gives end of file on the pipe, and the
  // loop stops at once instead of running out its 20 seconds.
  close(fds[1]);
  if (quiet >= 0) close(quiet);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    // The short poll lets the deadline be checked again even when nothing arrives.
    if (poll(&p, 1, 100) > 0) {
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      // The number may come in pieces; the newline marks it as complete. "99\n" ends up as display
      // ":99".
      number.append(buf, n);
      if (number.find('\n') != std::string::npos) break;
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Allows about 2 seconds (200 times 10 ms) for an orderly exit. If the loop reaped the server,
    // the next waitpid returns -1 rather than 0, so SIGKILL is not sent to a stale pid.
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

int RunTool(const std::vector<std::string>& argv, const std::string& display, double seconds,
            std::string* out) {
  const std::string out_path = TempPath("tool");
  int code = -1;
  {
    // The inner scope ends the tool before its output is read: on a timeout the destructor kills
    // it, and the code stays -1.
    Child tool(argv, "", {{"DISPLAY", display}}, out_path, "/dev/null");
    if (tool.Wait(seconds)) code = tool.exit_code();
  }
  if (out != nullptr) *out = ReadAll(out_path);
  unlink(out_path.c_str());
  return code;
}

unsigned long FindShowWindow(const std::string& display, double seconds) {
  std::string out;
  // --sync waits for as long as it takes; RunTool bounds it.
  if (RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^picshow$"}, display,
              seconds, &out) != 0) {
    return 0;
  }
  // Takes the first id printed when several windows match; output without a number gives 0, the
  // same as failure.
  return std::strtoul(out.c_str(), nullptr, 10);
}

std::optional<Shot> Screenshot(const std::string& display, unsigned long window) {
  std::string ppm;
  if (RunTool({"import", "-window", std::to_string(window), "-depth", "8", "ppm:-"}, display, 20,
              &ppm) != 0) {
    return std::nullopt;
  }
  // P6, width, height, maximum value, one white space, then the bytes.
  Shot shot;
  size_t pos = 0;
  // Skips white space and # comments, then reads one token. Returns -2 for the "P6" mark and -1 at
  // the end of the data.
  auto field = [&]() -> long {
    while (pos < ppm.size()) {
      if (ppm[pos] == '#') {
        while (pos < ppm.size() && ppm[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(ppm[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const size_t start = pos;
    while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    const std::string text = ppm.substr(start, pos - start);
    if (text == "P6") return -2;
    return text.empty() ? -1 : std::strtol(text.c_str(), nullptr, 10);
  };
  if (field() != -2) return std::nullopt;
  shot.width = static_cast<int>(field());
  shot.height = static_cast<int>(field());
  if (field() != 255 || shot.width <= 0 || shot.height <= 0) return std::nullopt;
  // Steps over exactly one byte, because pixel data may itself begin with a value that looks like
  // white space. For 640 by 480, 921600 bytes must follow.
  ++pos;
  const size_t bytes = static_cast<size_t>(shot.width) * shot.height * 3;
  if (ppm.size() < pos + bytes) return std::nullopt;
  shot.rgb.assign(ppm.begin() + pos, ppm.begin() + pos + bytes);
  return shot;
}

XClient::XClient(const std::string& display) { display_ = XOpenDisplay(display.c_str()); }

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

// Selects events for direct children of the root window. The sync makes sure the server has the
// selection before the caller starts anything that opens windows.
void XClient::WatchNewWindows() {
  Display* d = static_cast<Display*>(display_);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
}

// Requires WatchNewWindows first, or the marker's event never comes and XNextEvent blocks. The
// count adds up over calls and leaves out the markers.
int XClient::NewWindowsSoFar() {
  Display* d = static_cast<Display*>(display_);
  // A window of our own: its creation comes after everything the server
  // did before, so the events up to it are all there is.
  const Window marker = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSync(d, False);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != CreateNotify) continue;
    if (e.xcreatewindow.window == marker) break;
    ++created_;
  }
  XDestroyWindow(d, marker);
  XSync(d, False);
  return created_;
}

void XClient::AskToClose(unsigned long window) {
  Display* d = static_cast<Display*>(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // That client decides whether to close.
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool XClient::Exists(unsigned long window) {
  Display* d = static_cast<Display*>(display_);
  // Asking about a destroyed window raises an X error, and Xlib's default handler would end the
  // process. The handler is process-wide, so the old one is put back after the sync has brought in
  // any pending errors.
  auto* previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes;
  const Status ok = XGetWindowAttributes(d, window, &attributes);
  XSync(d, False);
  XSetErrorHandler(previous);
  // A window that exists but is unmapped, or has an unmapped ancestor, also counts as absent.
  return ok != 0 && attributes.map_state == IsViewable;
}

}  // namespace desktop_test
