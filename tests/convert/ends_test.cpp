// What picshow and picshow-record make of a file named to them, whoever
// owns it: the show gets a private copy held in memory, which opens
// whatever the file's mode; a picture of a known format that the decoder
// refuses ends with 65 and the decoder's one line, without the program;
// and every other ending but the show's own and a break has one line on
// standard error that names the file and says what is wrong with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/for_show.h"
#include "fixture/pcx_writer.h"
#include "pc/runerror.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/pictures.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr double kTimeoutSeconds = 120;

Bytes GoodPcx() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                             fixture::GreyPalette());
}

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A show program as a test runs it: picshow-record ends its show at the
// first retrace; picshow, with no display, ends at the switch to mode 13h
// with 69, after the picture has loaded.
struct Program {
  std::string name;
  Args argv;
  int loaded;  // the exit code once the picture has loaded
};

std::vector<Program> Programs() {
  std::vector<Program> programs = {{"picshow-record", {PICSHOW_RECORD, "--key-at", "1"}, 0}};
#ifdef PICSHOW_DESKTOP
  programs.push_back({"picshow", {PICSHOW_DESKTOP}, 69});
#endif
  return programs;
}

class Ends : public testing::Test {
 protected:
  support::Outcome Run(const Program& p, const Args& args,
                       support::ChildOptions o = {}) const {
    Args argv = p.argv;
    argv.insert(argv.end(), args.begin(), args.end());
    if (o.directory.empty()) o.directory = dir_.path();
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    return support::Run(argv, o, kTimeoutSeconds);
  }
  void Magick(const Args& args) const {
    Args argv = {"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    support::MakeWithTool(argv, dir_.path());
  }
  support::TempDir dir_;
};

// Every ending of a show that failed, by its exit code: the program's own
// line on standard output, and one line on standard error that names the
// file in plain words.
TEST_F(Ends, EachFailingEndHasOneLineThatNamesTheFile) {
  dir_.Write("empty.png", {});
  dir_.Write("notes.png", {'h', 'e', 'l', 'l', 'o', '\n'});
  dir_.Write("bits.dat", Bytes(50, 0x01));
  dir_.Write("notes.txt", Bytes(1000, 'a'));
  dir_.Write("good.pcx", GoodPcx());
  Magick({"-size", "640x480", "gradient:", "big.pcx"});
  Magick({"-size", "64x48", "gradient:", "photo.jpg"});
  struct Case {
    const char* name;
    Args args;
    int code;
    std::string line;  // how the line on standard error begins; %s: the program
    bool record_only;  // --heap is picshow-record's
  };
  const Case cases[] = {
      {"empty", {"empty.png"}, 100, "%s: empty.png is empty; ", false},
      {"six bytes of text", {"notes.png"}, 100,
       "%s: notes.png is 6 bytes of text, not a picture; ", false},
      {"short and not text", {"bits.dat"}, 100,
       "%s: bits.dat is 50 bytes, too short for any picture; ", false},
      {"missing", {"missing.png"}, 1, "%s: missing.png cannot be read (", false},
      {"not a picture", {"notes.txt"}, 2, "%s: notes.txt is not a picture that %s reads; ",
       false},
      {"PCX too large", {"big.pcx"}, 3,
       "%s: big.pcx is a PCX picture that the show cannot take as it is; picshow-convert big.pcx "
       "big-320x200.pcx && %s big-320x200.pcx shows it from a new file",
       false},
      {"no room for the loader", {"--heap", "127999", "good.pcx"}, 3,
       "%s: good.pcx is a picture that loads, but the program's memory has no room for its "
       "loader's 64000-byte block",
       true},
      {"no room for a converted picture", {"--heap", "127999", "photo.jpg"}, 3,
       "%s: photo.jpg is a picture that loads, but the program's memory has no room for its "
       "loader's 64000-byte block",
       true},
      {"no room for the picture buffer", {"--heap", "63999", "good.pcx"}, 203,
       "%s: the program has too little memory for its 64000-byte picture buffer", true},
  };
  for (const Program& p : Programs()) {
    for (const Case& k : cases) {
      if (k.record_only && p.name != "picshow-record") continue;
      SCOPED_TRACE(p.name + ": " + k.name);
      const support::Outcome r = Run(p, k.args);
      EXPECT_EQ(r.exit_code, k.code) << r.out << r.err;
      if (k.code <= 3) {
        EXPECT_EQ(r.out, support::LoadFailureLine(k.code));
      } else {
        EXPECT_TRUE(support::IsRunErrorReport(r.out, k.code)) << r.out;
      }
      std::string line = k.line;
      for (size_t at; (at = line.find("%s")) != std::string::npos;) line.replace(at, 2, p.name);
      // The converted picture says so first.
      const std::string err = std::string(k.name).find("converted") != std::string::npos
                                  ? r.err.substr(r.err.find('\n') + 1)
                                  : r.err;
      EXPECT_EQ(err.rfind(line, 0), 0u) << r.err;
      EXPECT_EQ(Lines(err), 1u) << r.err;
    }
  }
}

// The ends that the line leaves alone, and the one that only the simulated
// PC's own faults give, from the program's exit code and output.
TEST(EndLine, NamesAReadThatTheSystemRefusedAndSaysNothingAfterAShowOrABreak) {
  convert::Offer offer;
  offer.path = "art.pcx";
  char report[pc::RunErrorReportSize];
  const std::string disk_error(report, pc::FormatRunErrorReport(30, 1, 0x2C56, report));
  EXPECT_EQ(convert::EndLine("picshow", offer, 30, disk_error),
            "picshow: art.pcx could not be read: the system refused a read or close with DOS "
            "error 30");
  EXPECT_EQ(convert::EndLine("picshow", offer, 0, ""), "");
  EXPECT_EQ(convert::EndLine("picshow", offer, pc::BreakExitCode, ""), "");
  // The desktop's own end without a display says why itself.
  EXPECT_EQ(convert::EndLine("picshow", offer, 69, ""), "");
}

// A file of a format that the decoder knows, other than PCX, that it
// refuses: 65 and the decoder's one line, and standard output, which names
// pics.d only when the program itself read a file, stays empty. A PCX cut
// short goes to the program as it is.
TEST_F(Ends, ARefusedPictureHasOneReading) {
  Magick({"-size", "160x120", "plasma:", "-quality", "90", "whole.jpg"});
  Magick({"-size", "160x120", "plasma:", "whole.png"});
  for (const auto& [whole, cut] : {std::pair{"whole.jpg", "cut.jpg"}, {"whole.png", "cut.png"}}) {
    const Bytes bytes = support::ReadBytes(dir_.File(whole));
    dir_.Write(cut, Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
  }
  const Bytes pcx = GoodPcx();
  dir_.Write("cut.pcx", Bytes(pcx.begin(), pcx.begin() + 600));
  struct Case {
    Args args;
    int code;       // 65: refused before the program
    const char* line;  // how standard error begins, after "PROGRAM: "
  };
  const Case cases[] = {
      {{"cut.jpg"}, 65, "cut.jpg: the JPEG ends early"},
      {{"cut.png"}, 65, "cut.png: "},
      {{"--map", "index", "whole.jpg"}, 65,
       "whole.jpg: has no palette, so --map index has no indices to keep"},
      {{"cut.pcx"}, 2, "cut.pcx is not a picture that "},
  };
  for (const Program& p : Programs()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(p.name + ": " + k.args.back());
      const support::Outcome r = Run(p, k.args);
      EXPECT_EQ(r.exit_code, k.code) << r.out << r.err;
      EXPECT_EQ(r.out, k.code == 65 ? "" : support::LoadFailureLine(k.code));
      EXPECT_EQ(r.err.rfind(p.name + ": " + k.line, 0), 0u) << r.err;
      EXPECT_EQ(Lines(r.err), 1u) << r.err;
      if (k.code == 65) {
        EXPECT_EQ(r.err.find("pics.d"), std::string::npos) << r.err;
      }
    }
  }
}

// The decoder's children that a run starts, counted by strace: a refused
// picture is decoded once, and the line at the end takes that answer.
TEST_F(Ends, ARefusedPictureIsDecodedOnce) {
  if (system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace on this machine";
  Magick({"-size", "640x480", "plasma:", "-interlace", "JPEG", "whole.jpg"});
  const Bytes bytes = support::ReadBytes(dir_.File("whole.jpg"));
  dir_.Write("cut.jpg", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
  Magick({"-size", "640x480", "gradient:", "big.pcx"});
  dir_.Write("notes.txt", Bytes(1000, 'a'));
  struct Case {
    const char* file;
    int code;
    int decodes;
  };
  const Case cases[] = {{"cut.jpg", 65, 1}, {"big.pcx", 3, 1}, {"notes.txt", 2, 0}};
  for (const Program& p : Programs()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(p.name + ": " + k.file);
      const std::string log = dir_.File("strace.log");
      Args argv = {"strace", "-f", "-qq", "-o", log, "-e", "trace=fork,vfork,clone,clone3"};
      argv.insert(argv.end(), p.argv.begin(), p.argv.end());
      argv.push_back(k.file);
      support::ChildOptions o;
      o.directory = dir_.path();
      o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
      // LeakSanitizer's check at the end traces the process, which a process
      // under strace cannot be; the other runs check for leaks.
      o.set_env = {support::WithoutLeakCheck()};
      const support::Outcome r = support::Run(argv, o, kTimeoutSeconds);
      EXPECT_EQ(r.exit_code, k.code) << r.err;
      // A process of its own, not a thread: no CLONE_THREAD.
      std::ifstream in(log);
      int processes = 0;
      for (std::string line; std::getline(in, line);) {
        const bool call = line.find(" clone(") != std::string::npos ||
                          line.find(" clone3(") != std::string::npos ||
                          line.find(" fork(") != std::string::npos ||
                          line.find(" vfork(") != std::string::npos;
        if (call && line.find("CLONE_THREAD") == std::string::npos) ++processes;
      }
      EXPECT_EQ(processes, k.decodes);
    }
  }
}

// A PCX that the user may read but not write, or does not own, is shown:
// the show opens its private copy. The file keeps its bytes and times.
TEST_F(Ends, APictureTheUserMayOnlyReadIsShown) {
  dir_.Write("art.pcx", GoodPcx());
  ASSERT_EQ(chmod(dir_.File("art.pcx").c_str(), 0444), 0);
  support::SetOldTimes(dir_.File("art.pcx"));
  const support::FileState before = support::StateOf(dir_.File("art.pcx"));
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    const support::Outcome r = Run(p, {"art.pcx"});
    EXPECT_EQ(r.exit_code, p.loaded) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(support::StateOf(dir_.File("art.pcx")) == before);
}

TEST_F(Ends, APictureOfAnotherUserIsShownToNobody) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a program as nobody";
  if (system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  // Root's file, 0644, in a directory that nobody may read and enter.
  dir_.Write("art.pcx", GoodPcx());
  ASSERT_EQ(chmod(dir_.File("art.pcx").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    Program as_nobody = p;
    as_nobody.argv.insert(as_nobody.argv.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                                   "--clear-groups", "--"});
    const support::Outcome r = Run(as_nobody, {"art.pcx"});
    EXPECT_EQ(r.exit_code, p.loaded) << r.out << r.err;
  }
}

// pics.d in the current directory is the program's own: DOS opens it for
// reading and writing, so a read-only one gives 1, and the line offers the
// command that shows it, which does.
TEST_F(Ends, AReadOnlyPicsDIsOfferedByName) {
  dir_.Write("pics.d", GoodPcx());
  ASSERT_EQ(chmod(dir_.File("pics.d").c_str(), 0444), 0);
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    const support::Outcome r = Run(p, {});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, p.name + ": pics.d in " + dir_.path() + " is read-only, and the show opens " +
                         "the pics.d it finds for writing too; " + p.name + " pics.d shows it\n");
    EXPECT_EQ(Run(p, {"pics.d"}).exit_code, p.loaded);
  }
}

// A file far larger than any PCX that the loader takes is refused by the
// program by its size, as DOS refuses it, without being read into memory.
TEST_F(Ends, AHugeFileIsRefusedByItsSizeAlone) {
  const std::string huge = dir_.File("huge.pcx");
  Bytes start = GoodPcx();
  start.resize(128);
  dir_.Write("huge.pcx", start);
  std::filesystem::resize_file(huge, uintmax_t{2} << 30);  // sparse: 2 GiB of holes
  for (const Program& p : Programs()) {
    SCOPED_TRACE(p.name);
    const support::Outcome r = Run(p, {"huge.pcx"});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_EQ(r.out, support::LoadFailureLine(3));
    EXPECT_LT(r.max_rss_kb, 200 * 1024);
  }
}

}  // namespace
