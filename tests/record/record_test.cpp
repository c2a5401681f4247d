// picshow-record run as a program: its dumps, its scripted keys and
// breaks, its text screens and heap, and its refusal of bad options.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "show/show.h"
#include "support/record_view.h"
#include "support/reports.h"
#include "support/reference.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

// PatternPixels must give the same bytes on repeated calls: SetUp encodes one result into pics.d,
// and the frame tests compare a dump with another.
Bytes Pixels() { return fixture::PatternPixels(fixture::Pattern::kTunnel); }

using Result = support::Outcome;

// Runs picshow-record in dir with standard input from /dev/null; gives up
// after a minute.
Result RunRecorder(const support::TempDir& dir, const Args& args) {
  support::ChildOptions options;
  // Relative names in the arguments, and the default pics.d, are looked up in this directory, so
  // tests can pass bare names like dac.bin and find them again through File().
  options.directory = dir.path();
  Args argv = {PICSHOW_RECORD};
  argv.insert(argv.end(), args.begin(), args.end());
  const Result r = support::Run(argv, options, 60);
  // These are EXPECT and not ASSERT because gtest's fatal macros return without a value, which a
  // function returning Result cannot do. The caller therefore goes on after a failure here, with
  // whatever the outcome holds.
  EXPECT_TRUE(r.started) << "cannot start " << PICSHOW_RECORD;
  EXPECT_FALSE(r.timed_out) << "picshow-record did not end";
  return r;
}

// gtest builds a new fixture object for each test, so a test starts with a directory of its own
// that holds nothing but pics.d. The parameterized suites below derive from this class to get the
// same directory and helpers.
class Recorder : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("pics.d", fixture::PicturePcx(Pixels(), fixture::GreyPalette()));
  }
  Result Run(const Args& args) { return RunRecorder(dir_, args); }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // The records of a --dac file against the show's formula.
  void ExpectDacRecords(const std::string& name, int at, bool ctrl_c) {
    // A record is 768 bytes, three for each of the 256 DAC registers. The expected levels are
    // computed from the retrace at which the key or break comes: a key at 320 gives 384 records,
    // so the file must have 384 * 768 = 294912 bytes.
    const Bytes dac = support::ReadBytes(File(name));
    const std::vector<support::Levels> want = support::ShowDacAtRetraces(at, ctrl_c);
    // This has to be fatal and come before the loop, which reads at offset r * 768 and would run
    // past the end of a short file.
    ASSERT_EQ(dac.size(), want.size() * 768);
    for (size_t r = 0; r < want.size(); ++r) {
      // Stopping at the first difference keeps one early slip from reporting hundreds of records.
      // The number printed counts from 1, like the retraces.
      ASSERT_TRUE(std::equal(want[r].begin(), want[r].end(), dac.begin() + r * 768))
          << "record " << r + 1;
    }
  }

  // A file that cannot be opened gives an empty list and no error, so callers have to check the
  // number of lines or their content.
  std::vector<std::string> TraceLines(const std::string& name) {
    std::ifstream in(File(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  support::TempDir dir_;
};

// No --key-at is given, so this also pins down the recorder's default, a key at retrace 320.
TEST_F(Recorder, DacFileHoldsOneRecordPerRetraceOfAWholeShow) {
  const Result r = Run({"--dac", "dac.bin"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // Key at 320: 64 fade-in frames, 256 rotations, 64 fade-out frames.
  EXPECT_EQ(std::filesystem::file_size(File("dac.bin")), 384u * 768);
  ExpectDacRecords("dac.bin", 320, false);
}

// The dump is compared whole, so it must be the bare pixels, with no header or palette. The key at
// 0 shows that the picture is in the frame even when the show is told to end before its first
// retrace.
TEST_F(Recorder, FrameFileIsThePicture) {
  const Result r = Run({"--frame", "frame.bin", "--key-at", "0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(support::ReadBytes(File("frame.bin")), Pixels());
}

TEST_F(Recorder, TraceHasOneLinePerBiosCall) {
  const Result r = Run({"--trace", "trace.txt"});
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<std::string> lines = TraceLines("trace.txt");
  // regex_match has to cover the whole line, so trailing text or lower-case hex digits fail too.
  // The loop points at the malformed line before the list as a whole is compared.
  const std::regex form("int10 ax=[0-9A-F]{4} bx=[0-9A-F]{4} cx=[0-9A-F]{4} dx=[0-9A-F]{4}");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
  // The high byte of ax is the BIOS function: 0F reads the current mode, 05 selects the display
  // page and 00 sets a mode, first 13h for the show and then text mode 3. The order counts as much
  // as the calls.
  EXPECT_EQ(lines, (std::vector<std::string>{"int10 ax=0F00 bx=0000 cx=0000 dx=0000",
                                             "int10 ax=0500 bx=0000 cx=0000 dx=0000",
                                             "int10 ax=0013 bx=0000 cx=0000 dx=0000",
                                             "int10 ax=0003 bx=0000 cx=0000 dx=0000"}));
}

TEST_F(Recorder, FiftyRowScreenIsRebuilt) {
  const Result r = Run({"--rows", "50", "--trace", "trace.txt", "--key-at", "0"});
  EXPECT_EQ(r.exit_code, 0);
  // Setting mode 3 brings back 25 rows, so the 8x8 font that makes 50 rows (ax=1112) can only be
  // loaded after it. The last call, 1130, asks for font information.
  EXPECT_EQ(TraceLines("trace.txt"),
            (std::vector<std::string>{"int10 ax=0F00 bx=0000 cx=0000 dx=0000",
                                      "int10 ax=0500 bx=0000 cx=0000 dx=0000",
                                      "int10 ax=0013 bx=0000 cx=0000 dx=0000",
                                      "int10 ax=0003 bx=0000 cx=0000 dx=0000",
                                      "int10 ax=1112 bx=0000 cx=0000 dx=0000",
                                      "int10 ax=1130 bx=0000 cx=0000 dx=0000"}));
}

TEST_F(Recorder, FortyThreeRowScreenComesBackWith25) {
  const Result r = Run({"--rows", "43", "--trace", "trace.txt", "--key-at", "0"});
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<std::string> lines = TraceLines("trace.txt");
  // Fatal, because back() on an empty list is undefined. Four lines also mean that no font call
  // follows the mode set, unlike with 50 rows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "int10 ax=0003 bx=0000 cx=0000 dx=0000");
}

// The field at repeats the number given in args, and ctrl_c tells a break from a key. The two are
// not derived from args, so a new case must keep them in step: --break-at 100 goes with 100 and
// true.
struct ScriptCase {
  const char* name;
  Args args;
  int exit_code;
  int at;
  bool ctrl_c;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one that Recorder already has.
class ScriptTest : public Recorder, public testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptTest, KeysAndBreaksAtRetraces) {
  const ScriptCase& c = GetParam();
  Args args = c.args;
  args.insert(args.end(), {"--dac", "dac.bin"});
  const Result r = Run(args);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, "");
  ExpectDacRecords("dac.bin", c.at, c.ctrl_c);
}

// A key ends the show with exit code 0 and a break with 255, at whatever retrace they come. The
// cases cover a start at 0, the fade-in (10 is within its 64 frames) and the rotation (100).
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTest,
    testing::Values(ScriptCase{"KeyBeforeStart", {"--key-at", "0"}, 0, 0, false},
                    ScriptCase{"KeyAt100", {"--key-at", "100"}, 0, 100, false},
                    ScriptCase{"BreakAt100", {"--break-at", "100"}, 255, 100, true},
                    ScriptCase{"BreakDuringFadeIn", {"--break-at", "10"}, 255, 10, true},
                    ScriptCase{"BreakBeforeStart", {"--break-at", "0"}, 255, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The sizes sit on either side of two limits. 128000 bytes are just enough, one byte less fails in
// the loader with code 3, and 63999 already fails at the picture buffer with run-time error 203.
TEST_F(Recorder, HeapSizes) {
  const Result enough = Run({"--heap", "128000", "--key-at", "0"});
  EXPECT_EQ(enough.exit_code, 0);
  EXPECT_EQ(enough.out, "");

  const Result no_loader_block = Run({"--heap", "127999"});
  EXPECT_EQ(no_loader_block.exit_code, 3);
  // Only the length, 46 characters in total, and the beginning are checked here, not the wording
  // in between.
  EXPECT_EQ(no_loader_block.out.size(), 17u + 27 + 2);
  EXPECT_EQ(no_loader_block.out.rfind(LoadFailurePrefix, 0), 0u);

  const Result no_buffer = Run({"--heap", "63999", "--dac", "dac.bin"});
  EXPECT_EQ(no_buffer.exit_code, 203);
  EXPECT_TRUE(support::IsRunErrorReport(no_buffer.out, 203)) << no_buffer.out;
  // file_size throws for a missing file, so the dump must exist and be empty: it was opened, but
  // no record was written.
  EXPECT_EQ(std::filesystem::file_size(File("dac.bin")), 0u) << "mode 13h never set";
}

// Standard output redirected to a file holds the line once the program
// has ended.
TEST(RecorderWithoutPicture, LoadFailureLineOnStandardOutput) {
  support::TempDir empty;
  const Result r = RunRecorder(empty, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, support::LoadFailureLine(1));
  // The load failure line goes to standard output and this explanation to standard error. Only its
  // beginning is compared, so what follows "in " is left open.
  EXPECT_EQ(r.err.rfind("picshow-record: no picture named, and no pics.d in ", 0), 0u) << r.err;
}

// A dump that would overwrite the picture, or another dump, is refused with
// 64 before any file is opened for writing: the picture keeps its bytes and
// times, and no dump file appears.
struct DumpClash {
  // The cases are built when the suite is registered, before a temporary directory exists. That is
  // why arrange and args are functions of the directory: absolute paths and links can only be made
  // once the test runs, first arrange, then args.
  const char* name;
  std::function<void(const support::TempDir&)> arrange;
  std::function<Args(const support::TempDir&)> args;
};

std::vector<DumpClash> DumpClashes() {
  // The inner lambda holds its own copy of the arguments, since it is called long after fixed has
  // returned.
  auto fixed = [](Args a) { return [a](const support::TempDir&) { return a; }; };
  auto nothing = [](const support::TempDir&) {};
  return {
      {"FrameIsThePicture", nothing, fixed({"--frame", "pics.d"})},
      {"DacIsThePictureSpelledWithDot", nothing, fixed({"--dac", "./pics.d"})},
      {"TraceIsThePictureByAbsolutePath", nothing,
       [](const support::TempDir& d) { return Args{"--trace", d.File("pics.d")}; }},
      {"ThroughASubdirectoryAndBack",
       [](const support::TempDir& d) { ASSERT_EQ(mkdir(d.File("sub").c_str(), 0755), 0); },
       fixed({"--dac", "sub/../pics.d"})},
      {"HardLinkToThePicture",
       [](const support::TempDir& d) {
         // Two hard links have unrelated names and neither points to the other, so comparing
         // paths, even resolved ones, cannot reveal this clash; the identity of the file can.
         ASSERT_EQ(link(d.File("pics.d").c_str(), d.File("hard.d").c_str()), 0);
       },
       fixed({"--frame", "hard.d"})},
      {"SymlinkToThePicture",
       [](const support::TempDir& d) {
         // A relative link target is resolved from the directory that holds the link, so this
         // reaches the pics.d beside it.
         ASSERT_EQ(symlink("pics.d", d.File("soft.d").c_str()), 0);
       },
       fixed({"--trace", "soft.d"})},
      {"FrameIsThePictureNamedOnTheCommandLine",
       [](const support::TempDir& d) { d.Write("mine.pcx", support::ReadBytes(d.File("pics.d"))); },
       fixed({"--frame", "mine.pcx", "mine.pcx"})},
      {"DacIsTheNamedPictureSpelledApart",
       [](const support::TempDir& d) { d.Write("mine.pcx", support::ReadBytes(d.File("pics.d"))); },
       [](const support::TempDir& d) { return Args{"--dac", "./mine.pcx", d.File("mine.pcx")}; }},
      {"TwoDumpsOneNewFile", nothing, fixed({"--dac", "out.bin", "--frame", "out.bin"})},
      {"TwoDumpsOneNewFileSpelledApart", nothing,
       fixed({"--dac", "out.bin", "--trace", "./out.bin"})},
      {"TwoDumpsOneFileThroughASymlink",
       [](const support::TempDir& d) {
         // Here the shared file already exists, unlike out.bin in the two cases before, so its old
         // bytes must survive as well.
         d.Write("old.bin", {1, 2, 3});
         ASSERT_EQ(symlink("old.bin", d.File("old-link.bin").c_str()), 0);
       },
       fixed({"--frame", "old.bin", "--trace", "old-link.bin"})},
  };
}

class DumpClashTest : public Recorder, public testing::WithParamInterface<DumpClash> {};

TEST_P(DumpClashTest, RefusedWith64BeforeAnythingIsWritten) {
  const DumpClash& c = GetParam();
  // With times in the past, even a rewrite with the same bytes shows up, because it would move the
  // modification time to now.
  support::SetOldTimes(File("pics.d"));
  c.arrange(dir_);
  std::vector<std::pair<std::string, support::FileState>> before;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    // is_regular_file follows symlinks, so a link such as soft.d is recorded too, while the
    // directory sub is left out. The states are taken after arrange, whose own changes must not
    // count.
    if (e.is_regular_file()) before.emplace_back(e.path(), support::StateOf(e.path()));
  }
  auto entries = [&] {
    // Counting entries catches what the saved states cannot: a new file, such as out.bin, that was
    // not there before. A fresh iterator is made on each call, so the second count reads the
    // directory again.
    return std::distance(std::filesystem::directory_iterator(dir_.path()),
                         std::filesystem::directory_iterator());
  };
  const auto entries_before = entries();

  const Result r = Run(c.args(dir_));
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("picshow-record: "), std::string::npos) << r.err;
  for (const auto& [path, state] : before) EXPECT_TRUE(support::StateOf(path) == state) << path;
  EXPECT_EQ(entries(), entries_before) << "a dump file was created";
}

INSTANTIATE_TEST_SUITE_P(Dumps, DumpClashTest, testing::ValuesIn(DumpClashes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without pics.d, a dump named pics.d would become the picture that the
// program then loads.
TEST(RecorderWithoutPicture, DumpNamedLikeThePictureIsRefused) {
  // Neither the picture nor the dump exists yet, so the clash has to be found from the name alone.
  // Refusal gives 64, where the same empty directory without a dump gives 1.
  support::TempDir empty;
  const Result r = RunRecorder(empty, {"--frame", "pics.d"});
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_FALSE(std::filesystem::exists(empty.File("pics.d")));
}

// With a picture named on the command line, pics.d is a file like any
// other: a dump may take that name, and the show is the named picture's.
TEST(RecorderWithNamedPicture, ADumpMayBeNamedPicsD) {
  // The picture lives in a second directory, so the first has no pics.d until the dump creates it.
  support::TempDir dir, elsewhere;
  elsewhere.Write("mine.pcx", fixture::PicturePcx(Pixels(), fixture::GreyPalette()));
  const Result r = RunRecorder(dir, {"--frame", "pics.d", elsewhere.File("mine.pcx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(support::ReadBytes(dir.File("pics.d")), Pixels());
}

// Dumps with names of their own all run, next to the picture.
TEST_F(Recorder, DumpsOfTheirOwnNamesAllRun) {
  // The three names are spelled in different ways, bare, with ./ and absolute, to show that
  // spelling alone does not cause a refusal.
  const Result r = Run({"--dac", "dac.bin", "--frame", "./frame.bin", "--trace",
                        File("trace.txt"), "--key-at", "0"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(support::ReadBytes(File("frame.bin")), Pixels());
  ExpectDacRecords("dac.bin", 0, false);
  EXPECT_EQ(TraceLines("trace.txt").size(), 4u);
}

// A bad command line: exit code 64, the one line that says what is wrong
// and where --help tells more, and nothing run.
struct BadOption {
  // The cases have no name field and the suite no name function, so gtest numbers them by
  // position; a case put in the middle renumbers those after it.
  Args args;
  const char* line;  // after "picshow-record: ", before " (picshow-record --help tells more)"
};

class BadOptionTest : public Recorder, public testing::WithParamInterface<BadOption> {};

TEST_P(BadOptionTest, OneLineAndExit64) {
  Args args = GetParam().args;
  // The trace file is the evidence that nothing ran. The option goes in front so that a case
  // ending in a bare option, such as --key-at, still has it last on the line.
  args.insert(args.begin(), {"--trace", "trace.txt"});
  const Result r = Run(args);
  EXPECT_EQ(r.exit_code, 64);
  // The whole of standard error is compared, so a second message or a missing newline fails as
  // well.
  EXPECT_EQ(r.err, std::string("picshow-record: ") + GetParam().line +
                       " (picshow-record --help tells more)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(File("trace.txt"))) << "nothing runs";
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionTest,
    testing::Values(
        BadOption{{"--bogus"}, "--bogus: unknown option"},
        BadOption{{"one.pcx", "two.pcx"}, "two.pcx: one picture at most"},
        BadOption{{""}, "an empty file name"},
        BadOption{{"-"}, "-: stands for standard input or output, which are not used; ./- "
                         "names a file called -"},
        BadOption{{"--dac", "-"}, "--dac: - stands for standard input or output, which are not "
                                  "used; ./- names a file called -"},
        BadOption{{"--key-at"}, "--key-at: needs a value"},
        BadOption{{"--key-at", ""}, "--key-at: takes a retrace count, not ''"},
        BadOption{{"--key-at", "-1"}, "--key-at: takes a retrace count, not '-1'"},
        BadOption{{"--key-at", "x"}, "--key-at: takes a retrace count, not 'x'"},
        BadOption{{"--key-at", "12abc"}, "--key-at: takes a retrace count, not '12abc'"},
        BadOption{{"--break-at", "+3"}, "--break-at: takes a retrace count, not '+3'"},
        BadOption{{"--key-at", "1", "--break-at", "2"},
                  "--key-at and --break-at exclude each other"},
        BadOption{{"--rows", "24"}, "--rows: takes 25, 43 or 50, not '24'"},
        BadOption{{"--rows", "50x"}, "--rows: takes 25, 43 or 50, not '50x'"},
        BadOption{{"--heap", "-5"}, "--heap: takes a byte count, not '-5'"},
        BadOption{{"--heap", "4294967296"}, "--heap: takes a byte count, not '4294967296'"},
        BadOption{{"--dac"}, "--dac: needs a value"},
        BadOption{{"--dac", "--frame", "frame.bin"}, "--dac: needs a value"},
        BadOption{{"--frame", ""}, "--frame: an empty file name"},
        BadOption{{"--map", "colour"}, "--map: takes brightness or index, not 'colour'"},
        BadOption{{"--frame", "pics.d"}, "--frame pics.d names the picture pics.d"}));

}  // namespace
