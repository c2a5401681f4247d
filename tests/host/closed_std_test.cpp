// The host programs started with standard input, output or error closed,
// as `prog <&-`, `prog >&-` or `prog 2>&-` leave them. The first file a
// program opens then takes the lowest free descriptor; unless the program
// fills 0, 1 and 2 first, its messages land in that file. On every path
// that ends the program early, the picture must keep its bytes and times,
// the dumps must hold only what they are for, and the exit code must be
// the documented one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

constexpr double kTimeoutSeconds = 60;

// The sets of standard descriptors a program is started without.
const std::vector<std::vector<int>> kClosedSets = {{}, {0}, {1}, {2}, {0, 1, 2}};

std::string Describe(const std::vector<int>& closed) {
  if (closed.empty()) return "nothing closed";
  std::string s = "closed:";
  for (int fd : closed) s += " " + std::to_string(fd);
  return s;
}

bool IsClosed(const std::vector<int>& closed, int fd) {
  return std::find(closed.begin(), closed.end(), fd) != closed.end();
}

Bytes GoodPicture() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                             fixture::GreyPalette());
}

Bytes TooLarge() {
  fixture::PcxHeaderFields h;
  h.xmax = 65535;
  h.ymax = 65535;
  return fixture::BuildPcx(h, Bytes(100, 1), fixture::GreyPalette());
}

// One way a run of the show ends, and the picture that leads there.
struct Ending {
  const char* name;
  Bytes picture;
  mode_t mode;
  Args args;  // added to the program's own
  int code;
};

std::vector<Ending> LoadEndings() {
  return {
      {"ReadOnly", GoodPicture(), 0444, {}, 1},
      {"NotAPicture", Bytes(1000, 0), 0644, {}, 2},
      {"TooLarge", TooLarge(), 0644, {}, 3},
      {"ShorterThanHeader", Bytes(100, 0), 0644, {}, 100},
  };
}

// Standard output as the README documents it for that exit code.
void ExpectStandardOutput(const std::string& out, int code) {
  if (code >= 1 && code <= 3) {
    EXPECT_EQ(out, support::LoadFailureLine(code));
  } else if (code == 100 || code == 203) {
    EXPECT_TRUE(support::IsRunErrorReport(out, code)) << out;
  } else {
    EXPECT_EQ(out, "");
  }
}

// Nothing on standard error after a show, and one line of the program's
// own after any other ending, when standard error is open.
void ExpectOneLineUnlessShown(const std::string& prefix, const support::Outcome& o,
                              const std::vector<int>& closed) {
  if (IsClosed(closed, 2)) return;
  if (o.exit_code == 0) {
    EXPECT_EQ(o.err, "");
    return;
  }
  EXPECT_EQ(o.err.rfind(prefix, 0), 0u) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

class ShowProgram {
 public:
  // Runs the program in a directory holding only the ending's picture,
  // with closed descriptors closed, and checks what the test can see.
  template <typename Extra>
  void Check(const Ending& e, const std::vector<int>& closed, const Extra& extra) {
    support::TempDir dir;
    const std::string picture = dir.File("pics.d");
    dir.Write("pics.d", e.picture);
    ASSERT_EQ(chmod(picture.c_str(), e.mode), 0);
    support::SetOldTimes(picture);
    const support::FileState before = support::StateOf(picture);

    support::ChildOptions options = options_;
    options.directory = dir.path();
    options.closed = closed;
    Args argv = {path_};
    argv.insert(argv.end(), args_.begin(), args_.end());
    argv.insert(argv.end(), e.args.begin(), e.args.end());
    const support::Outcome o = support::Run(argv, options, kTimeoutSeconds);

    ASSERT_TRUE(o.started);
    ASSERT_FALSE(o.timed_out) << "hung";
    ASSERT_EQ(o.signal, 0) << "killed by signal " << o.signal;
    EXPECT_EQ(o.exit_code, e.code) << o.out << o.err;
    EXPECT_TRUE(support::StateOf(picture) == before) << "pics.d was written";
    if (!IsClosed(closed, 1)) ExpectStandardOutput(o.out, e.code);
    extra(dir, o, closed);
  }

 protected:
  std::string path_;
  Args args_;
  support::ChildOptions options_;
};

class Recorder : public ShowProgram, public testing::Test {
 protected:
  // A dump is opened before the picture: with standard output closed it
  // would take descriptor 1 and receive the program's report.
  Recorder() {
    path_ = PICSHOW_RECORD;
    args_ = {"--key-at", "1", "--trace", "trace.txt"};
  }
  static void TraceHoldsOnlyBiosCalls(const support::TempDir& dir, const support::Outcome& o,
                                      const std::vector<int>& closed) {
    ExpectOneLineUnlessShown("picshow-record: ", o, closed);
    const Bytes trace = support::ReadBytes(dir.File("trace.txt"));
    const std::string text(trace.begin(), trace.end());
    const std::regex lines("(int10 ax=[0-9A-F]{4} bx=[0-9A-F]{4} cx=[0-9A-F]{4} dx=[0-9A-F]{4}\n)+");
    EXPECT_TRUE(std::regex_match(text, lines)) << "trace.txt:\n" << text;
  }
};

TEST_F(Recorder, EveryEndingWithStandardFilesClosed) {
  std::vector<Ending> endings = LoadEndings();
  endings.push_back({"NoMemoryForPicture", GoodPicture(), 0644, {"--heap", "63999"}, 203});
  endings.push_back({"Show", GoodPicture(), 0644, {}, 0});
  for (const Ending& e : endings) {
    for (const std::vector<int>& closed : kClosedSets) {
      SCOPED_TRACE(std::string(e.name) + ", " + Describe(closed));
      Check(e, closed, TraceHoldsOnlyBiosCalls);
    }
  }
}

#ifdef PICSHOW_DESKTOP
class Desktop : public ShowProgram, public testing::Test {
 protected:
  // No display at all, so that a picture that loads ends at the switch to
  // mode 13h.
  Desktop() {
    path_ = PICSHOW_DESKTOP;
    options_.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  }
  static void OneLineOnStandardError(const support::TempDir&, const support::Outcome& o,
                                     const std::vector<int>& closed) {
    ExpectOneLineUnlessShown("picshow: ", o, closed);
  }
};

TEST_F(Desktop, EveryEndingWithStandardFilesClosed) {
  std::vector<Ending> endings = LoadEndings();
  endings.push_back({"NoDisplay", GoodPicture(), 0644, {}, 69});
  for (const Ending& e : endings) {
    for (const std::vector<int>& closed : kClosedSets) {
      SCOPED_TRACE(std::string(e.name) + ", " + Describe(closed));
      Check(e, closed, OneLineOnStandardError);
    }
  }
}
#endif

// The programs that write a picture file where they are told: with any
// standard descriptor closed, the file is the same as with all open, the
// input is left alone, and the refusals keep their codes.
struct WriterCase {
  const char* name;
  Args args;
  int code;
};

struct Writer {
  const char* name;
  std::string path;
  Args writes;  // the arguments that write pics.d
  std::vector<WriterCase> refusals;
};

std::vector<Writer> Writers() {
  std::vector<Writer> writers = {
      {"picshow-sample",
       PICSHOW_SAMPLE,
       {"pics.d"},
       {{"NoFileGiven", {}, 64},
        {"UnknownPattern", {"--pattern", "stripes", "pics.d"}, 64},
        {"CannotWrite", {"no-such-directory/pics.d"}, 74}}},
  };
#ifdef PICSHOW_CONVERT
  writers.push_back({"picshow-convert",
                     PICSHOW_CONVERT,
                     {"in.pcx", "pics.d"},
                     {{"NoInputGiven", {}, 64},
                      {"MissingInput", {"missing.pcx", "pics.d"}, 66},
                      {"NotAPicture", {"junk.pcx", "pics.d"}, 65},
                      {"CannotCreate", {"in.pcx", "no-such-directory/pics.d"}, 73}}});
#endif
  return writers;
}

TEST(Writers, WriteAndRefuseWithStandardFilesClosed) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    // The inputs a run may read, the same in every directory.
    auto prepare = [](const support::TempDir& dir) {
      dir.Write("in.pcx", GoodPicture());
      dir.Write("junk.pcx", Bytes(1000, 0x55));
    };
    support::TempDir reference;
    prepare(reference);
    support::ChildOptions all_open;
    all_open.directory = reference.path();
    Args argv = {w.path};
    argv.insert(argv.end(), w.writes.begin(), w.writes.end());
    ASSERT_EQ(support::Run(argv, all_open, kTimeoutSeconds).exit_code, 0);
    const Bytes expected = support::ReadBytes(reference.File("pics.d"));
    ASSERT_FALSE(expected.empty());

    std::vector<WriterCase> cases = {{"Writes", w.writes, 0}};
    cases.insert(cases.end(), w.refusals.begin(), w.refusals.end());
    for (const WriterCase& c : cases) {
      for (const std::vector<int>& closed : kClosedSets) {
        SCOPED_TRACE(std::string(c.name) + ", " + Describe(closed));
        support::TempDir dir;
        prepare(dir);
        support::SetOldTimes(dir.File("in.pcx"));
        const support::FileState input = support::StateOf(dir.File("in.pcx"));
        support::ChildOptions options;
        options.directory = dir.path();
        options.closed = closed;
        Args run = {w.path};
        run.insert(run.end(), c.args.begin(), c.args.end());
        const support::Outcome o = support::Run(run, options, kTimeoutSeconds);
        ASSERT_FALSE(o.timed_out);
        EXPECT_EQ(o.exit_code, c.code) << o.err;
        EXPECT_TRUE(support::StateOf(dir.File("in.pcx")) == input) << "the input was written";
        if (!IsClosed(closed, 1)) {
          EXPECT_EQ(o.out, "");
        }
        if (c.code == 0) {
          EXPECT_EQ(support::ReadBytes(dir.File("pics.d")), expected);
          if (!IsClosed(closed, 2)) {
            EXPECT_EQ(o.err, "");
          }
        } else {
          EXPECT_FALSE(std::filesystem::exists(dir.File("pics.d"))) << "a refusal wrote pics.d";
          if (!IsClosed(closed, 2)) {
            EXPECT_NE(o.err.find(w.name), std::string::npos) << o.err;
          }
        }
      }
    }
  }
}

}  // namespace
