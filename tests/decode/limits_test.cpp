// The decode child's limits hold whatever the machine is like: where /proc
// is gone, under a user's lower limit, and when its parent is killed in the
// middle of a decode. Each decoder here never finishes by itself
// (contained_decoder), so only a limit or a signal ends it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decode/misbehaving.h"
#include "support/child.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/without_proc.h"

namespace {

using Args = std::vector<std::string>;

// Far above what the helper and a child limited to 64 MiB use, far below
// what a child without its limit takes before the test's own net stops it.
constexpr long kPeakKib = 256 * 1024;

// The outcome of contained_decoder run by sh's script ("$@" the helper's
// command line), or where /proc is gone.
support::Outcome RunHelper(const std::string& script, const Args& helper_args) {
  Args argv = {"sh", "-c", script, "sh", CONTAINED_DECODER};
  argv.insert(argv.end(), helper_args.begin(), helper_args.end());
  return support::Run(argv, {}, 120);
}

class ContainedWithoutProc : public testing::TestWithParam<support::ProcGoneCase> {};

// The child sizes its limit of address space without /proc: a decoder
// that takes all the memory it can stops at 64 MiB, not at the net of
// 2 GiB that the test puts around it.
TEST_P(ContainedWithoutProc, TheDecoderStillHasItsLimitOfMemory) {
  if (misbehaving::kAddressSanitizer) GTEST_SKIP() << "no limit of address space there";
  std::string why;
  if (!support::CanGoWithoutProc(GetParam().how, why)) GTEST_SKIP() << why;
  const support::Outcome r = support::Run(
      support::WithoutProc(GetParam().how, "ulimit -v 2097152 && exec \"$@\"",
                           {CONTAINED_DECODER, "hoard", "64"}),
      {}, 120);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "65 the PNG decoder needs more than its 64 MiB of memory for it\n");
  EXPECT_LT(r.max_rss_kb, kPeakKib);
}

INSTANTIATE_TEST_SUITE_P(Proc, ContainedWithoutProc, testing::ValuesIn(support::kProcGoneCases),
                         [](const testing::TestParamInfo<support::ProcGoneCase>& i) {
                           return std::string(i.param.name);
                         });

// A user's limit that is lower than the child's own holds in the child,
// and the line names it.
TEST(ContainedChild, TheUsersLowerLimitHoldsAndIsNamed) {
  struct Case {
    const char* name;
    const char* script;  // sets the limit, then runs the helper
    Args helper;
    const char* said;
  };
  const Case cases[] = {
      {"soft address space", "ulimit -S -v 200000 && exec \"$@\"", {"hoard", "1024"},
       "65 the PNG decoder needs more than the 195 MiB of address space that the limit of "
       "this process allows (ulimit -v)\n"},
      {"hard address space", "ulimit -v 200000 && exec \"$@\"", {"hoard", "1024"},
       "65 the PNG decoder needs more than the 195 MiB of address space that the limit of "
       "this process allows (ulimit -v)\n"},
      // One second of processor time, not of the clock: the spinning child
      // meets it however busy the machine is.
      {"processor time", "ulimit -t 1 && exec \"$@\"", {"spin", "64", "pid"},
       "65 the PNG decoder took too long over it (over the 1 s of processor time that the "
       "limit of this process allows (ulimit -t))\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (misbehaving::kAddressSanitizer && c.helper[0] == "hoard") continue;
    support::TempDir dir;
    Args helper = c.helper;
    if (helper.size() == 3) helper[2] = dir.File(helper[2]);
    const support::Outcome r = RunHelper(c.script, helper);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.said);
    EXPECT_LT(r.max_rss_kb, kPeakKib);
  }
}

// A library that finds no memory for its own buffers (libjpeg's
// coefficients of a progressive JPEG of 12 megapixels, 36 MB) says so in
// its own words; the line names the child's limit instead.
TEST(ContainedChild, ALibrarysOwnAllocationMeetsTheNamedLimit) {
  if (misbehaving::kAddressSanitizer) GTEST_SKIP() << "no limit of address space there";
  support::TempDir dir;
  support::MakeWithTool(
      {"convert", "-size", "4000x3000", "gradient:", "-interlace", "JPEG", "p.jpg"}, dir.path());
  const support::Outcome r = RunHelper("exec \"$@\"", {"jpeg", "8", dir.File("p.jpg")});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "65 the JPEG decoder needs more than its 8 MiB of memory for it\n");
}

// Waits up to seconds for path to appear; its text then.
std::string AwaitFile(const std::string& path, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return support::ReadText(path);
}

// The program that started a decode is killed in the middle of it, with
// SIGKILL, which nothing can catch, or SIGTERM: the child ends too, at
// once, and does not sleep or spin on by itself. Its end is an event
// (its pidfd becomes readable); the limits only bound the wait.
TEST(ContainedChild, DiesWithItsParent) {
  struct Case {
    const char* decoder;
    int sig;
  };
  for (const Case& c : {Case{"sleep", SIGKILL}, Case{"spin", SIGTERM}, Case{"sleep", SIGTERM}}) {
    SCOPED_TRACE(std::string(c.decoder) + " " + strsignal(c.sig));
    support::TempDir dir;
    support::Child parent({CONTAINED_DECODER, c.decoder, "64", dir.File("pid")});
    ASSERT_TRUE(parent.started());
    const std::string text = AwaitFile(dir.File("pid"), 60);
    ASSERT_FALSE(text.empty()) << "the decode never started";
    const pid_t child = static_cast<pid_t>(std::stol(text));
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(pidfd, 0) << std::strerror(errno);
    parent.Signal(c.sig);
    ASSERT_TRUE(parent.Wait(60));
    EXPECT_EQ(parent.signal(), c.sig);
    pollfd ended{pidfd, POLLIN, 0};
    const int ready = poll(&ended, 1, 60'000);
    EXPECT_EQ(ready, 1) << "the decoder child " << child << " outlived its parent";
    if (ready != 1) kill(child, SIGKILL);
    close(pidfd);
  }
}

}  // namespace
