// The one way the tests start another program: posix_spawn with everything
// (arguments, environment, descriptors) prepared beforehand, so nothing
// runs in the child between fork and exec but the C library's own spawn.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace support {

struct ChildOptions {
  // The working directory of the child; empty keeps the test's.
  std::string directory;
  // "NAME=value" entries added to the test's environment or replacing the
  // same name, and names removed from it.
  std::vector<std::string> set_env;
  std::vector<std::string> unset_env;
  // Standard descriptors (0, 1, 2) that the child starts with closed, as
  // a shell's `<&-`, `>&-` and `2>&-` would leave them.
  std::vector<int> closed;
  // Standard output and standard error both go to this file (created or
  // truncated) instead of being captured apart.
  std::string log_path;
  // Or each to a file of its own (created or truncated) that the test
  // reads itself.
  std::string out_path;
  std::string err_path;
  // Or both to a pseudo-terminal, as in a terminal window: out() then
  // holds what the terminal received, err() nothing.
  bool terminal = false;
  // A process group of its own, so that Kill ends whatever it started too.
  bool own_group = false;
  // A descriptor of the test handed to the child as descriptor 3 (for
  // Xvfb's -displayfd); every other descriptor above 2 is closed.
  int pass_fd = -1;
};

// A program running with standard input from /dev/null, standard output
// and error captured in files of a private directory (unless closed or
// sent to log_path). argv[0] is a path, or a name looked up in PATH. Killed
// at destruction if it is still running.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits up to seconds for the end; false while it still runs.
  bool Wait(double seconds);
  bool running() { return !Wait(0); }
  // Sends sig to the child (to its group with own_group).
  void Signal(int sig);
  // SIGKILL, then waits for the end.
  void Kill();

  // Once ended: the exit code (-1 after a signal) and the ending signal
  // (0 after an exit).
  int exit_code() const { return exit_code_; }
  int signal() const { return signal_; }
  // Once ended: its peak resident memory in KiB (ru_maxrss), 0 after Kill.
  long max_rss_kb() const { return max_rss_kb_; }
  // What the child wrote to standard output and standard error (so far;
  // on a terminal, once it has ended).
  std::string out();
  std::string err() const;

 private:
  void ReadTerminal();

  TempDir capture_;
  std::string out_path_;
  std::string err_path_;
  int terminal_ = -1;  // the pseudo-terminal's master side
  std::string terminal_text_;
  bool own_group_ = false;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_code_ = -1;
  int signal_ = 0;
  long max_rss_kb_ = 0;
};

// How a run to its end went.
struct Outcome {
  bool started = false;
  bool timed_out = false;  // killed after the time-out
  int signal = 0;          // the signal that ended it, or 0
  int exit_code = -1;      // when it exited
  long max_rss_kb = 0;     // peak resident memory, KiB
  std::string out;
  std::string err;
};

// Runs argv to its end, killing it after timeout_seconds.
Outcome Run(const std::vector<std::string>& argv, const ChildOptions& options,
            double timeout_seconds);

// ASAN_OPTIONS as given, with LeakSanitizer's check at the end left out:
// for a child under strace (the check traces the process, which a traced
// one cannot be) or under a limit of one process (the check starts a
// thread). Other runs check for leaks.
std::string WithoutLeakCheck();

}  // namespace support
