// Every host program's command line by the same rules: a bad one is one
// line on standard error that ends with the pointer to --help, exit code
// 64 and nothing done; "-" is refused alike, and "./-" or "-- -" reaches
// the file called "-".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

struct Program {
  const char* name;
  const char* path;
  const char* value_option;  // an option that takes a value
  const char* bad_value;     // a value it does not take, and why
  const char* bad_value_reason;
  Args too_many;             // files, the last of them one too many
  const char* too_many_reason;
  // The arguments that use the file NAME, and the exit code that shows it
  // was reached: read as a picture, or written.
  Args (*using_file)(const std::string& name);
  int reached_code;
  bool writes_it;  // the file is the program's output
};

std::vector<Program> Programs() {
  std::vector<Program> p = {
      {"picshow-record", PICSHOW_RECORD, "--rows", "24", "takes 25, 43 or 50, not '24'",
       {"a.pcx", "b.pcx"}, "one picture at most",
       [](const std::string& n) { return Args{n}; }, 0, false},
      {"picshow-sample", PICSHOW_SAMPLE, "--pattern", "stars",
       "takes tunnel, rings or plasma, not 'stars'", {"a.pcx", "b.pcx"}, "one FILE at most",
       [](const std::string& n) { return Args{n}; }, 0, true},
  };
#ifdef PICSHOW_CONVERT
  p.push_back({"picshow-convert", PICSHOW_CONVERT, "--map", "colour",
               "takes brightness or index, not 'colour'", {"a.pcx", "b.pcx", "c.pcx"},
               "one INPUT and one OUTPUT at most",
               [](const std::string& n) { return Args{n, "out.pcx"}; }, 0, false});
#endif
#ifdef PICSHOW_DESKTOP
  // Without a display the show ends with 69 at the switch to mode 13h,
  // after its picture has loaded: a picture that cannot be read ends it
  // with 1 before.
  p.push_back({"picshow", PICSHOW_DESKTOP, "--map", "colour",
               "takes brightness or index, not 'colour'", {"a.pcx", "b.pcx"},
               "one picture at most",
               [](const std::string& n) { return Args{n}; }, 69, false});
#endif
  return p;
}

support::Outcome RunIn(const support::TempDir& dir, const Program& program, const Args& args) {
  Args argv = {program.path};
  argv.insert(argv.end(), args.begin(), args.end());
  support::ChildOptions o;
  o.directory = dir.path();
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return support::Run(argv, o, 60);
}

Bytes Picture() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                             fixture::GreyPalette());
}

TEST(CommandLine, EveryProgramRefusesABadOneWithOneLine) {
  for (const Program& program : Programs()) {
    struct Case {
      Args args;
      std::string line;  // between "PROGRAM: " and " (PROGRAM --help tells more)"
    };
    const Case cases[] = {
        {{"--bogus", "a.pcx"}, "--bogus: unknown option"},
        {{"-b", "a.pcx"}, "-b: unknown option"},
        {{"-"},
         "-: stands for standard input or output, which are not used; ./- names a file called -"},
        {{"a.pcx", program.value_option}, std::string(program.value_option) + ": needs a value"},
        {{program.value_option, program.bad_value, "a.pcx"},
         std::string(program.value_option) + ": " + program.bad_value_reason},
        {program.too_many, program.too_many.back() + ": " + program.too_many_reason},
        {{""}, "an empty file name"},
    };
    for (const Case& k : cases) {
      std::string words;
      for (const std::string& a : k.args) words += "'" + a + "' ";
      SCOPED_TRACE(std::string(program.name) + " " + words);
      support::TempDir dir;
      dir.Write("a.pcx", Picture());
      const support::Outcome r = RunIn(dir, program, k.args);
      EXPECT_EQ(r.exit_code, 64);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string(program.name) + ": " + k.line + " (" + program.name +
                           " --help tells more)\n");
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.pcx"}) << "nothing written";
    }
  }
}

TEST(CommandLine, AFileCalledDashIsReachedAsDotSlashDashOrAfterDashDash) {
  for (const Program& program : Programs()) {
    for (const Args& prefix : {Args{}, Args{"--"}}) {
      const std::string name = prefix.empty() ? "./-" : "-";
      SCOPED_TRACE(std::string(program.name) + " " + name);
      support::TempDir dir;
      dir.Write("-", Picture());
      Args args = prefix;
      for (const std::string& a : program.using_file(name)) args.push_back(a);
      const support::Outcome r = RunIn(dir, program, args);
      EXPECT_EQ(r.exit_code, program.reached_code) << r.err;
      EXPECT_EQ(r.err.find("--help tells more"), std::string::npos) << r.err;
      EXPECT_EQ(support::ReadBytes(dir.File("-")) == Picture(), !program.writes_it);
    }
  }
}

}  // namespace
