// The one reader of the host programs' command lines, on a table of command
// lines against a program with a flag, a value, a file value and one or two
// files: what each option, value and file comes out as, and the first
// misuse with the argument it names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/args.h"

namespace {

using Strings = std::vector<std::string>;

// The flag, values and files are compared in rows with a misuse too, so such a row lists what the
// reader still gathered around the misuse.
struct Case {
  const char* what;
  Strings args;
  // Expected when there is no misuse: the flag, the values (null when not
  // given) and the files.
  bool fill;
  // An option given with an empty value holds "" here and not null, so `--map ""` stays distinct
  // from no `--map` at all.
  std::optional<std::string> map;
  std::optional<std::string> dac;
  Strings files;
  // The misuse, when there is one: the argument named and the reason.
  std::optional<host::Misuse> misuse;
  // Last and defaulted, so that only the rows in which `--help` counts as an option need to name
  // it.
  bool help = false;
};

// As a file, `-` is itself the argument named and this is the whole reason; as the value of
// `--dac` the option is named, and the reason begins with "- " before this text.
constexpr const char kDash[] =
    "stands for standard input or output, which are not used; ./- names a file called -";

// The pointers borrow the strings of args, which must outlive the call, while the array itself
// ends with it. No null pointer follows the last argument, so the reader has to go by the count.
host::Args Read(const Strings& args) {
  std::vector<const char*> argv = {"program"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // One option of each kind, then the bounds on files, from 1 to 2, with the reason for too few
  // and the one for too many.
  return host::Args(static_cast<int>(argv.size()), argv.data(),
                    {{"--fill", host::Takes::kNothing, nullptr, "fill the screen"},
                     {"--map", host::Takes::kValue, "HOW", "map the colours"},
                     {"--dac", host::Takes::kFile, "FILE", "dump the DAC"}},
                    {1, 2, "no INPUT given", "one INPUT and one OUTPUT at most"});
}

// Copies the value out, null becoming nullopt, and checks on the way that Has and Value agree on
// whether the option was given.
std::optional<std::string> ValueOf(const host::Args& a, const char* name) {
  const std::string* value = a.Value(name);
  EXPECT_EQ(a.Has(name), value != nullptr);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

TEST(Args, ReadsEveryCommandLineByTheSameRules) {
  using M = host::Misuse;
  const std::nullopt_t none = std::nullopt;
  // Reading goes on after a misuse. In `in.png --map -- --fill` the `--` is refused as a value but
  // still ends the options, so `--fill` comes out as a second file and the flag stays off; in
  // `--dac --fill in.png` the flag is set.
  const Case cases[] = {
      {"a file", {"in.png"}, false, none, none, {"in.png"}, none},
      {"options before, between and after files",
       {"--fill", "in.png", "--map", "index", "out.pcx", "--dac", "d.bin"},
       true, "index", "d.bin", {"in.png", "out.pcx"}, none},
      {"a value that begins with '-'", {"--map", "-x", "in.png"}, false, "-x", none, {"in.png"},
       none},
      {"-- is no value", {"in.png", "--map", "--", "--fill"}, false, none, none,
       {"in.png", "--fill"}, M{"--map", "needs a value"}},
      {"an option is no value", {"--dac", "--fill", "in.png"}, true, none, none, {"in.png"},
       M{"--dac", "needs a value"}},
      {"an empty value, for the program to judge", {"--map", "", "in.png"}, false, "", none,
       {"in.png"}, none},
      {"the last value counts", {"--map", "a", "--map", "b", "in.png"}, false, "b", none,
       {"in.png"}, none},
      {"after -- every argument is a file, even - and options",
       {"--", "--fill", "-", "-x"}, false, none, none, {"--fill", "-", "-x"},
       M{"-x", "one INPUT and one OUTPUT at most"}},
      {"a file after --", {"--fill", "--", "-in.png"}, true, none, none, {"-in.png"}, none},
      {"./- is a file called -", {"./-"}, false, none, none, {"./-"}, none},
      {"an unknown option", {"--bogus", "in.png"}, false, none, none, {"in.png"},
       M{"--bogus", "unknown option"}},
      {"a one-letter option", {"-f", "in.png"}, false, none, none, {"in.png"},
       M{"-f", "unknown option"}},
      {"an option with = is not the option", {"--map=index", "in.png"}, false, none, none,
       {"in.png"}, M{"--map=index", "unknown option"}},
      {"a missing value", {"in.png", "--map"}, false, none, none, {"in.png"},
       M{"--map", "needs a value"}},
      {"- as a file", {"-"}, false, none, none, {}, M{"-", kDash}},
      {"- as a file value", {"--dac", "-", "in.png"}, false, none, "-", {"in.png"},
       M{"--dac", std::string("- ") + kDash}},
      {"an empty file", {"in.png", ""}, false, none, none, {"in.png", ""},
       M{"", "an empty file name"}},
      {"an empty file value", {"--dac", "", "in.png"}, false, none, "", {"in.png"},
       M{"--dac", "an empty file name"}},
      {"no file", {"--fill"}, true, none, none, {}, M{"", "no INPUT given"}},
      {"a file too many, named", {"a.png", "b.pcx", "c.pcx", "d.pcx"}, false, none, none,
       {"a.png", "b.pcx", "c.pcx", "d.pcx"}, M{"c.pcx", "one INPUT and one OUTPUT at most"}},
      {"the first misuse is the one kept", {"--bogus", "-", "--map"}, false, none, none, {},
       M{"--bogus", "unknown option"}},
      {"--help is seen after a misuse", {"--bogus", "--help"}, false, none, none, {},
       M{"--bogus", "unknown option"}, true},
      {"--help is no value", {"--map", "--help", "in.png"}, false, none, none, {"in.png"},
       M{"--map", "needs a value"}, true},
      {"./--help is a value", {"--dac", "./--help", "in.png"}, false, none, "./--help",
       {"in.png"}, none},
      {"--help after -- is a file", {"in.png", "--", "--help"}, false, none, none,
       {"in.png", "--help"}, none},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const host::Args a = Read(k.args);
    EXPECT_EQ(a.Has("--help"), k.help);
    // No row passes this option, and asking for it must not find it.
    EXPECT_FALSE(a.Has("--version"));
    if (k.misuse) {
      // An assertion that ends the test, because the next two lines dereference the misuse.
      ASSERT_TRUE(a.misuse());
      EXPECT_EQ(a.misuse()->file, k.misuse->file);
      EXPECT_EQ(a.misuse()->reason, k.misuse->reason);
    } else {
      // The message is evaluated only when the check fails, that is, when there is a misuse to
      // dereference.
      EXPECT_FALSE(a.misuse()) << a.misuse()->file << ": " << a.misuse()->reason;
    }
    EXPECT_EQ(a.Has("--fill"), k.fill);
    EXPECT_EQ(ValueOf(a, "--map"), k.map);
    EXPECT_EQ(ValueOf(a, "--dac"), k.dac);
    // Compared in order and in full: files beyond the limit are kept, as with four names where the
    // third is the misuse.
    EXPECT_EQ(a.files(), k.files);
  }
}

// The one line of a misuse, with and without the argument it names.
TEST(Args, MisuseIsOneLineThatPointsAtHelp) {
  struct Line {
    host::Misuse misuse;
    const char* line;
  };
  // An empty argument drops out of the line together with its colon, leaving the reason right
  // after the program's name.
  const Line lines[] = {
      {{"--map", "takes brightness or index, not 'x'"},
       "prog: --map: takes brightness or index, not 'x' (prog --help tells more)\n"},
      {{"", "no INPUT given"}, "prog: no INPUT given (prog --help tells more)\n"},
  };
  for (const Line& l : lines) {
    // The capture has to start before the call that prints; fetching the text below ends it, so
    // each line is compared alone.
    testing::internal::CaptureStderr();
    const int code = host::ReportMisuse("prog", l.misuse);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), l.line);
    EXPECT_EQ(code, 64);
  }
}

}  // namespace
