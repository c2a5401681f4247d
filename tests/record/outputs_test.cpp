// picshow-record's files, written whole or not at all: an export that
// fails, for whatever reason, leaves the file that was there byte for byte
// and no temporary file; a signal mid-write does the same; and a show of
// any length is exported in the same small memory.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

const char kTempPrefix[] = ".picshow-record.";

Bytes TunnelPcx() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kTunnel),
                             fixture::GreyPalette());
}

// One index everywhere: a GIF frame of it is small, so a long show's
// export stays a file of reasonable size.
Bytes FlatPcx() { return fixture::PicturePcx(Bytes(64000, 128), fixture::GreyPalette()); }

bool IsTemporary(const std::string& name) { return name.rfind(kTempPrefix, 0) == 0; }

// The recorder in dir, with no core dump whatever ends it.
support::ChildOptions In(const std::string& dir) {
  support::ChildOptions o;
  o.directory = dir;
  return o;
}
Args Recorder(const Args& args) {
  Args argv = {"/bin/sh", "-c", "ulimit -c 0; exec \"$@\"", "sh", PICSHOW_RECORD};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Old files of the names given, with times in the past, and their states.
std::vector<support::FileState> PutOldFiles(const support::TempDir& dir,
                                            const std::vector<std::string>& names) {
  std::vector<support::FileState> states;
  for (const std::string& name : names) {
    dir.Write(name, Bytes(100 * 1024, static_cast<uint8_t>(name.size())));
    support::SetOldTimes(dir.File(name));
    states.push_back(support::StateOf(dir.File(name)));
  }
  return states;
}

void ExpectUnchanged(const support::TempDir& dir, const std::vector<std::string>& names,
                     const std::vector<support::FileState>& states) {
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(support::StateOf(dir.File(names[i])) == states[i]) << names[i] << " changed";
  }
}

struct FailureCase {
  const char* name;
  Args args;
  int exit_code;
  const char* first;  // how the line that tells what went wrong begins
};

class FailedExport : public testing::TestWithParam<FailureCase> {};

// A picture that never sets mode 13h has no animation: the old one stays.
TEST_P(FailedExport, LeavesTheOldFile) {
  support::TempDir dir;
  dir.Write("pics.d", TunnelPcx());
  const std::vector<std::string> old = {"keep.gif", "keep.webp"};
  const std::vector<support::FileState> states = PutOldFiles(dir, old);
  const support::Outcome r = support::Run(Recorder(GetParam().args), In(dir.path()), 120);
  EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.err;
  // What went wrong, and then that there is no animation.
  EXPECT_EQ(r.err.rfind(GetParam().first, 0), 0u) << r.err;
  const std::string last = "\npicshow-record: no animation: mode 13h was never set\n";
  EXPECT_EQ(r.err.find('\n') + last.size(), r.err.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.find('\n')), last) << r.err;
  ExpectUnchanged(dir, old, states);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"keep.gif", "keep.webp", "pics.d"}));
}

INSTANTIATE_TEST_SUITE_P(
    Exports, FailedExport,
    testing::Values(FailureCase{"MissingPicture",
                                {"--video", "keep.webp", "missing.pcx"},
                                1,
                                "picshow-record: missing.pcx cannot be read ("},
                    // Too little memory for the picture buffer: run-time error 203.
                    FailureCase{"RunTimeError",
                                {"--heap", "63999", "--video", "keep.gif"},
                                203,
                                "picshow-record: the program has too little memory for its "}),
    [](const auto& info) { return std::string(info.param.name); });

// A small file system of its own, full before the export is: a tmpfs
// mounted in a mount namespace of this test's process, which the recorder
// inherits, so that nothing outside sees it. Needs root (CI runs as root),
// and a root directory that is a mount point, since only a mount can be
// made private: in a plain chroot it is none, and the tmpfs would show
// through to the mounts outside.
class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (unshare(CLONE_NEWNS) != 0) {
      GTEST_SKIP() << "no mount namespace of its own (" << std::strerror(errno)
                   << "); needs root, as in CI";
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "no private mount namespace: / cannot be made private ("
                   << std::strerror(errno) << "); in a chroot / is no mount point";
    }
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=512k") != 0) {
      GTEST_SKIP() << "no tmpfs of its own (" << std::strerror(errno) << ")";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }

  support::TempDir dir_;
  bool mounted_ = false;
};

// Each export needs more than the 512 KiB: the write fails, one line says
// so, and the old file is as it was.
TEST_F(FullDisk, FailedWriteLeavesTheOldFileAndSaysSoOnce) {
  dir_.Write("pics.d", TunnelPcx());
  struct Case {
    Args args;
    std::string file;
  };
  const Case cases[] = {
      {{"--loop", "--video", "keep.webp"}, "keep.webp"},
      {{"--loop", "--video", "keep.gif"}, "keep.gif"},
      {{"--key-at", "2000", "--dac", "keep.dac"}, "keep.dac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<support::FileState> states = PutOldFiles(dir_, {c.file});
    const support::Outcome r = support::Run(Recorder(c.args), In(dir_.path()), 120);
    EXPECT_EQ(r.exit_code, 74);
    EXPECT_EQ(r.err, "picshow-record: " + c.file + ": " + std::strerror(ENOSPC) + "\n");
    ExpectUnchanged(dir_, {c.file}, states);
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{c.file, "pics.d"}));
    std::filesystem::remove(dir_.File(c.file));
  }
}

// The largest temporary file in dir, in bytes.
uintmax_t LargestTemporary(const std::string& dir) {
  uintmax_t largest = 0;
  std::error_code e;
  for (const auto& f : std::filesystem::directory_iterator(dir, e)) {
    if (IsTemporary(f.path().filename())) largest = std::max(largest, f.file_size(e));
  }
  return largest;
}

class KilledExport : public testing::TestWithParam<int> {};

// Every dump is being written when the signal comes: the old files stay
// byte for byte, and only SIGKILL, which nothing can catch, leaves a
// hidden temporary file.
TEST_P(KilledExport, LeavesTheOldFiles) {
  const int sig = GetParam();
  support::TempDir dir;
  dir.Write("pics.d", FlatPcx());
  const std::vector<std::string> old = {"keep.bin", "keep.dac", "keep.gif", "keep.txt"};
  const std::vector<support::FileState> states = PutOldFiles(dir, old);
  support::Child recorder(Recorder({"--key-at", "100000000", "--video", "keep.gif", "--dac",
                                    "keep.dac", "--frame", "keep.bin", "--trace", "keep.txt"}),
                          In(dir.path()));
  ASSERT_TRUE(recorder.started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (LargestTemporary(dir.path()) < (1u << 20) && recorder.running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(recorder.running()) << recorder.err();
  ASSERT_GE(LargestTemporary(dir.path()), 1u << 20) << "the export has not begun";
  recorder.Signal(sig);
  ASSERT_TRUE(recorder.Wait(60));
  EXPECT_EQ(recorder.signal(), sig);
  EXPECT_EQ(recorder.err(), "");
  ExpectUnchanged(dir, old, states);
  std::vector<std::string> others;
  for (const std::string& name : dir.Names()) {
    if (name == "pics.d" || std::find(old.begin(), old.end(), name) != old.end()) continue;
    if (sig == SIGKILL && IsTemporary(name)) continue;
    others.push_back(name);
  }
  EXPECT_EQ(others, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledExport,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
                                         SIGKILL),
                         [](const testing::TestParamInfo<int>& i) {
                           return std::string(sigabbrev_np(i.param));
                         });

// A long show, 200000 retraces (47 minutes of the VGA's clock), exported
// whole and as a loop: the frames are encoded as they come, so the peak
// memory is that of a short show, where keeping the show first took about
// 1 KB a retrace (200 MB). GIF, whose encoder is quick and has no threads
// whose number would change the figure.
// AddressSanitizer's shadow memory and its quarantine of freed blocks
// are no measure of the program's own memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsTheProgramsOwn = false;
#else
constexpr bool kMemoryIsTheProgramsOwn = true;
#endif

TEST(LongShow, ExportsInSmallMemory) {
  support::TempDir dir;
  dir.Write("pics.d", FlatPcx());
  constexpr long kBoundKb = 32 * 1024;
  for (const Args& args : {Args{"--video", "long.gif"}, Args{"--loop", "--video", "long.gif"}}) {
    SCOPED_TRACE(args.front());
    Args all = {"--key-at", "200000"};
    all.insert(all.end(), args.begin(), args.end());
    const support::Outcome r = support::Run(Recorder(all), In(dir.path()), 280);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    if (kMemoryIsTheProgramsOwn) {
      EXPECT_GT(r.max_rss_kb, 0);
      EXPECT_LT(r.max_rss_kb, kBoundKb);
    }
    // Whole: the trailer that giflib writes last is there.
    std::ifstream gif(dir.File("long.gif"), std::ios::binary | std::ios::ate);
    ASSERT_GT(static_cast<long>(gif.tellg()), 0);
    gif.seekg(-1, std::ios::end);
    EXPECT_EQ(gif.get(), 0x3B);
    std::filesystem::remove(dir.File("long.gif"));
  }
}

}  // namespace
