// host::OutputFile as the host programs use it, in the test's own process:
// a signal that ends the program while a file is written, each in a child
// that the death test forks, leaves the target as it was and no temporary
// file; a signal ignored from the start stays ignored.
#include "host/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/file_error.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every signal whose default action ends a program and that a handler can
// catch.
std::vector<int> TerminatingSignals() {
  std::vector<int> all = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  all.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
  return all;
}

// A sanitizer reports the program's faults itself and then exits: for those
// signals only what is left on disk is checked.
bool ReportedBySanitizer(int sig) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT ||
         sig == SIGTRAP;
#else
  (void)sig;
  return false;
#endif
}

// Begins target, writes a megabyte and raises sig, with no core dump.
void WriteAndRaise(const std::string& target, int sig) {
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  host::OutputFile file;
  try {
    file.Begin(target, "picshow-test");
  } catch (const host::FileError&) {
    _exit(100);
  }
  const Bytes megabyte(1 << 20, 0x5A);
  if (!file.Append(megabyte.data(), megabyte.size())) _exit(101);
  if (std::fflush(file.stream()) != 0) _exit(102);
  raise(sig);
  _exit(103);
}

TEST(OutputFileDeathTest, EveryTerminatingSignalLeavesTheOldFile) {
  support::TempDir dir;
  const std::string target = dir.File("keep.bin");
  dir.Write("keep.bin", Bytes{'o', 'l', 'd', '\n'});
  support::SetOldTimes(target);
  const support::FileState before = support::StateOf(target);
  for (int sig : TerminatingSignals()) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(sig) + " (" + strsignal(sig) + ")");
    if (ReportedBySanitizer(sig)) {
      EXPECT_EXIT(
          WriteAndRaise(target, sig), [](int) { return true; }, "");
    } else {
      EXPECT_EXIT(WriteAndRaise(target, sig), testing::KilledBySignal(sig), "");
    }
    EXPECT_TRUE(support::StateOf(target) == before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.bin"});
  }
}

// nohup's SIGHUP, a shell's trap '' INT: the file is written and put in
// place all the same.
TEST(OutputFileDeathTest, SignalIgnoredFromTheStartStaysIgnored) {
  support::TempDir dir;
  const std::string target = dir.File("new.bin");
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        try {
          host::OutputFile file;
          file.Begin(target, "picshow-test");
          file.Append("new\n", 4);
          raise(SIGHUP);
          file.Commit();
          _exit(0);
        } catch (const host::FileError&) {
          _exit(1);
        }
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(support::ReadBytes(target), (Bytes{'n', 'e', 'w', '\n'}));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"new.bin"});
}

}  // namespace
