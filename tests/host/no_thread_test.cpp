// A host program that the system lets start no thread or process (a limit
// on the user's processes, as `ulimit -u` sets) ends with 71 and one line
// that says so, and leaves the file it was to replace as it was: the show's
// thread, the decoder's process and the WebP export's threads.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "host/exits.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr double kTimeoutSeconds = 120;

TEST(NoThread, EachProgramEndsWith71AndKeepsTheOldFile) {
  // RLIMIT_NPROC does not hold for root: the programs run as nobody, with
  // a limit of one process, which the program itself already is.
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a program as nobody";
  if (system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  if (system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  support::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  dir.Write("in.pcx", fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                                          fixture::GreyPalette()));
  support::MakeWithTool({"convert", "-size", "64x48", "gradient:", "in.png"}, dir.path());
  for (const char* name : {"in.pcx", "in.png"}) {
    ASSERT_EQ(chmod(dir.File(name).c_str(), 0644), 0);
  }
  struct Case {
    const char* what;
    Args argv;
    std::string line;    // how the one line begins
    std::string target;  // the old file that stays, or empty
  };
  std::vector<Case> cases = {
      {"the WebP export's threads",
       {PICSHOW_RECORD, "--key-at", "100", "--video", "old.webp", "in.pcx"},
       "picshow-record: old.webp: cannot start a thread for the encoder: ",
       "old.webp"},
      {"picshow-record's decoder", {PICSHOW_RECORD, "--key-at", "1", "in.png"},
       "picshow-record: in.png: cannot start the decoder: ", ""},
  };
#ifdef PICSHOW_DESKTOP
  cases.push_back({"the show's thread in picshow", {PICSHOW_DESKTOP, "in.pcx"},
                   "picshow: cannot start the program's thread: ", ""});
#endif
#ifdef PICSHOW_CONVERT
  cases.push_back({"picshow-convert's decoder", {PICSHOW_CONVERT, "in.png", "old.pcx"},
                   "picshow-convert: in.png: cannot start the decoder: ", "old.pcx"});
#endif
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string target = k.target.empty() ? "" : dir.File(k.target);
    if (!target.empty()) {
      dir.Write(k.target, Bytes{'o', 'l', 'd', '\n'});
      ASSERT_EQ(chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      support::SetOldTimes(target);
    }
    const support::FileState before = target.empty() ? support::FileState{}
                                                      : support::StateOf(target);
    Args argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                 "prlimit", "--nproc=1", "--"};
    argv.insert(argv.end(), k.argv.begin(), k.argv.end());
    support::ChildOptions o;
    o.directory = dir.path();
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // LeakSanitizer's check at the end would need a thread of its own.
    o.set_env = {support::WithoutLeakCheck()};
    const support::Outcome r = support::Run(argv, o, kTimeoutSeconds);
    EXPECT_EQ(r.exit_code, host::kOsErrorExit) << r.err;
    EXPECT_EQ(r.err.substr(0, k.line.size()), k.line) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (!target.empty()) {
      EXPECT_TRUE(support::StateOf(target) == before);
    }
    EXPECT_EQ(r.out, "");
  }
  std::vector<std::string> left = dir.Names();
  for (const std::string& name : left) EXPECT_EQ(name.rfind(".picshow", 0), std::string::npos);
}

}  // namespace
