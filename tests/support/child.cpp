/*
 * Starts a program as a child process with a chosen environment, descriptors and directory, then
 * waits for it, signals it and collects what it wrote. The constructor does all the spawning and
 * stores a pid only on success, so the other methods check the pid first. Wait and Kill both reap
 * the child and set ended_, after which its pid is not waited on again. Output lands in files, or
 * comes through a pseudo-terminal that Wait must keep draining. Run joins these steps into one
 * call.
 */
#include "support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPassedFd = 3;

// The map gives one entry per name, sorted, starting from this process's own environment. Removals
// come before additions, so a name in both lists ends up set.
std::vector<std::string> Environment(const ChildOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq != nullptr) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const std::string& name : options.unset_env) env.erase(name);
  for (const std::string& entry : options.set_env) {
    const size_t eq = entry.find('=');
    // Only the first equals sign splits: "A=b=c" sets A to "b=c", and a bare "A" sets it to
    // nothing.
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The pointers lead into the strings themselves, which must stay alive and unchanged until the
// spawn is done.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

bool Closed(const ChildOptions& options, int fd) {
  return std::find(options.closed.begin(), options.closed.end(), fd) != options.closed.end();
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options)
    : own_group_(options.own_group) {
  if (argv.empty()) return;
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  out_path_ = options.out_path.empty() ? capture_.File("stdout") : options.out_path;
  err_path_ = options.err_path.empty() ? capture_.File("stderr") : options.err_path;
  std::string terminal_path;
  if (options.terminal) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) return;
    terminal_path = ptsname(terminal_);
  }
  constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;

  // The child carries these actions out in the order they are added.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.terminal) {
    posix_spawn_file_actions_addopen(&actions, 1, terminal_path.c_str(), O_RDWR | O_NOCTTY, 0);
    // Sharing one open file keeps one offset for both streams, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (!options.log_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.log_path.c_str(), kWrite, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), kWrite, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), kWrite, 0644);
  }
  // Closing follows the redirections, which would otherwise open these numbers again.
  for (int fd = 0; fd <= 2; ++fd) {
    if (Closed(options, fd)) posix_spawn_file_actions_addclose(&actions, fd);
  }
  // A copy above the standard descriptors: dup2 onto a different number is
  // what clears close-on-exec.
  int passed = -1;
  if (options.pass_fd >= 0) {
    passed = fcntl(options.pass_fd, F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_adddup2(&actions, passed, kPassedFd);
  }
  // This must follow the dup2, since it also closes the copy, numbered 10 or higher.
  posix_spawn_file_actions_addclosefrom_np(&actions, passed >= 0 ? kPassedFd + 1 : kPassedFd);
  // The change of directory comes after the opens, so relative output paths start from this
  // process's directory.
  if (!options.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals would survive the exec, so both are reset for the child.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (own_group_) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group numbered by the child's pid, which lets Signal and Kill address it
    // as -pid_.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);

  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (passed >= 0) close(passed);
  if (failed == 0) pid_ = pid;
}

Child::~Child() {
  if (pid_ > 0 && !ended_) Kill();
  if (terminal_ >= 0) close(terminal_);
}

// What the terminal has for us now; a program that writes more than the
// terminal holds waits until this reads it.
void Child::ReadTerminal() {
  if (terminal_ < 0) return;
  pollfd p{terminal_, POLLIN, 0};
  char buffer[4096];
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(terminal_, buffer, sizeof buffer);
    if (n <= 0) break;
    terminal_text_.append(buffer, static_cast<size_t>(n));
  }
}

// False means the time ran out with the child still running, so Wait may be called again. The
// deadline is tested after wait4, so zero seconds still notices a child that has ended.
bool Child::Wait(double seconds) {
  if (ended_) return true;
  if (pid_ <= 0) return false;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    ReadTerminal();
    int status = 0;
    struct rusage usage {};
    const pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
      ended_ = true;
      max_rss_kb_ = usage.ru_maxrss;
      // Picks up text written between the last read and the exit.
      ReadTerminal();
      if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Child::Signal(int sig) {
  // Once reaped, the pid may belong to another process.
  if (pid_ <= 0 || ended_) return;
  kill(own_group_ ? -pid_ : pid_, sig);
}

void Child::Kill() {
  if (pid_ <= 0) return;
  // The group may outlive its leader, so it is killed even then.
  if (own_group_) kill(-pid_, SIGKILL);
  if (ended_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  signal_ = SIGKILL;
}

std::string Child::out() {
  if (terminal_ >= 0) {
    ReadTerminal();
    return terminal_text_;
  }
  return ReadText(out_path_);
}

std::string Child::err() const { return terminal_ >= 0 ? "" : ReadText(err_path_); }

// After a timeout the child is killed, and what it wrote until then is still returned.
Outcome Run(const std::vector<std::string>& argv, const ChildOptions& options,
            double timeout_seconds) {
  Outcome o;
  Child child(argv, options);
  o.started = child.started();
  if (!o.started) return o;
  if (!child.Wait(timeout_seconds)) {
    o.timed_out = true;
    child.Kill();
  } else {
    o.signal = child.signal();
    o.exit_code = child.exit_code();
    o.max_rss_kb = child.max_rss_kb();
  }
  o.out = child.out();
  o.err = child.err();
  return o;
}

// The setting goes last because a later one overrides an earlier: "a=1" becomes
// "ASAN_OPTIONS=a=1:detect_leaks=0", ready for set_env.
std::string WithoutLeakCheck() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0";
}

}  // namespace support
