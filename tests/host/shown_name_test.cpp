// A file's name in the host programs' lines: as it is when it is text, else
// in the shell's $'...' quoting, which a shell reads back as the same bytes;
// and every line that names a file, whichever program and whichever line,
// stays one line with no control character in it.
#include "host/shown_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

constexpr double kTimeoutSeconds = 120;

TEST(ShownName, TextAsItIsAndAnythingElseQuotedAsTheShellReadsIt) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "art.png", "art.png"},
      {"spaces and quotes are text", "my 'art'.png", "my 'art'.png"},
      {"UTF-8 letters", "\xc3\xa9t\xc3\xa9.png", "\xc3\xa9t\xc3\xa9.png"},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80.png", "\xf0\x9f\x98\x80.png"},
      {"empty", "", ""},
      {"newline and colour", "no\nsuch\e[31mRED\e[0m.png", "$'no\\nsuch\\033[31mRED\\033[0m.png'"},
      {"tab and carriage return", "a\tb\r", "$'a\\tb\\r'"},
      {"a quote and a backslash beside a control", "it's\\\x01", "$'it\\'s\\\\\\001'"},
      {"DEL", "a\x7f", "$'a\\177'"},
      {"C1 CSI, which some terminals obey", "a\xc2\x9b" "31m", "$'a\\302\\23331m'"},
      {"a byte that starts nothing", "\xff\xfe", "$'\\377\\376'"},
      {"a stray continuation byte", "a\x80", "$'a\\200'"},
      {"an overlong slash", "\xc0\xaf", "$'\\300\\257'"},
      {"a surrogate", "\xed\xa0\x80", "$'\\355\\240\\200'"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "$'\\364\\220\\200\\200'"},
      {"cut short at the end", "\xe2\x82", "$'\\342\\202'"},
      {"UTF-8 kept inside quoting", "\xc3\xa9\n", "$'\xc3\xa9\\n'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(host::ShownName(k.name), k.shown);
    EXPECT_EQ(host::IsPlainText(k.name), k.name == k.shown);
  }
  // What a user copies from the line names the file again.
  for (const Case& k : cases) {
    if (k.name == k.shown) continue;
    SCOPED_TRACE(k.what);
    const support::Outcome r =
        support::Run({"bash", "-c", "printf %s " + k.shown}, {}, kTimeoutSeconds);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, k.name);
  }
}

// Exactly one line, ending in its newline, with no other control byte and
// no byte that is not UTF-8 text.
void ExpectOnePlainLine(const std::string& err) {
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_TRUE(host::IsPlainText(err.substr(0, err.size() - 1))) << err;
}

// Names with a newline, escape sequences (colour, a terminal's title),
// other controls and bytes that are not UTF-8, in each kind of line that
// names a file: a file that cannot be read, a misuse, a dump that cannot be
// made, two dumps of one name, the hint after a load with its command
// lines, and the current directory's name.
TEST(ShownName, EveryLineThatNamesAFileStaysOneLine) {
  support::TempDir dir;
  const std::string weird = "no\nsuch\e[31mRED\e[0m";
  const std::string shown = "$'no\\nsuch\\033[31mRED\\033[0m";
  support::MakeWithTool({"convert", "-size", "640x480", "gradient:", "big.pcx"}, dir.path());
  ASSERT_EQ(rename(dir.File("big.pcx").c_str(), dir.File(weird + ".pcx").c_str()), 0);
  dir.Write("art.pcx", fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                                           fixture::GreyPalette()));
  const std::string odd_dir = dir.File("dir\e]0;title\a");
  ASSERT_EQ(mkdir(odd_dir.c_str(), 0755), 0);
  struct Case {
    const char* what;
    Args argv;
    std::string directory;
    std::string begins;  // how the line begins
  };
  std::vector<Case> cases = {
      {"a picture that cannot be read",
       {PICSHOW_RECORD, "--key-at", "1", weird + ".png"},
       "",
       "picshow-record: " + shown + ".png' cannot be read (No such file or directory); "},
      {"a misuse", {PICSHOW_SAMPLE, "a.pcx", "b\x01"}, "", "picshow-sample: $'b\\001': "},
      {"a dump that cannot be made",
       {PICSHOW_RECORD, "--key-at", "1", "--dac", "none/\xff.dac", "art.pcx"},
       "",
       "picshow-record: $'none/\\377.dac': No such file or directory\n"},
      {"two dumps of one name",
       {PICSHOW_RECORD, "--key-at", "1", "--dac", "d\t", "--frame", "d\t", "art.pcx"},
       "",
       "picshow-record: --dac $'d\\t' and --frame $'d\\t' name the same file"},
      {"the hint and its command lines",
       {PICSHOW_RECORD, "--key-at", "1", weird + ".pcx"},
       "",
       "picshow-record: " + shown + ".pcx' is a PCX picture that the show cannot take as it is; "
           "picshow-convert " + shown + ".pcx' " + shown + "-320x200.pcx' && picshow-record " +
           shown + "-320x200.pcx' shows it from a new file\n"},
      {"the current directory",
       {PICSHOW_RECORD, "--key-at", "1"},
       odd_dir,
       "picshow-record: no picture named, and no pics.d in $'" + dir.path() +
           "/dir\\033]0;title\\007'; "},
      {"the sample's file", {PICSHOW_SAMPLE, "none/\e[2J.pcx"}, "",
       "picshow-sample: $'none/\\033[2J.pcx': No such file or directory\n"},
  };
#ifdef PICSHOW_CONVERT
  cases.push_back({"an input that cannot be read",
                   {PICSHOW_CONVERT, weird + ".png", "o.pcx"},
                   "",
                   "picshow-convert: " + shown + ".png': No such file or directory\n"});
#endif
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    support::ChildOptions o;
    o.directory = k.directory.empty() ? dir.path() : k.directory;
    const support::Outcome r = support::Run(k.argv, o, kTimeoutSeconds);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(r.err.substr(0, k.begins.size()), k.begins);
    ExpectOnePlainLine(r.err);
  }
}

}  // namespace
