// --help and --version on every host program: the answer on standard
// output, exit code 0, and nothing else done (no show, no file written);
// every program that reads a picture names the formats it reads.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/format.h"
#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

struct Program {
  const char* name;
  const char* path;
  // Arguments that would do something (write a file, start a show) without
  // the request.
  Args busy;
  // It reads a picture of any format that the decode library reads.
  bool any_picture;
};

std::vector<Program> Programs() {
  std::vector<Program> p = {
      {"picshow-record", PICSHOW_RECORD, {"--dac", "dac.bin", "pics.d"}, true},
      {"picshow-sample", PICSHOW_SAMPLE, {"out.pcx"}, false},
  };
#ifdef PICSHOW_CONVERT
  p.push_back({"picshow-convert", PICSHOW_CONVERT, {"pics.d", "out.pcx"}, true});
#endif
#ifdef PICSHOW_DESKTOP
  // Without a display a show would end with 69 at the switch to mode 13h.
  p.push_back({"picshow", PICSHOW_DESKTOP, {"pics.d"}, true});
#endif
  return p;
}

// The text with every run of blanks and line ends as one blank.
std::string Unfilled(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || out.empty() || out.back() != ' ') out += blank ? ' ' : c;
  }
  return out;
}

TEST(InfoRequests, HelpAndVersionAnswerAndDoNothingElse) {
  struct Request {
    const char* what;
    Args args;  // "BUSY" stands for the program's busy arguments
    bool help;
  };
  const Request requests[] = {
      {"--help alone", {"--help"}, true},
      {"--help after busy arguments", {"BUSY", "--help"}, true},
      {"--help before them", {"--help", "BUSY"}, true},
      {"--version alone", {"--version"}, false},
      {"--version after busy arguments", {"BUSY", "--version"}, false},
      {"both", {"--version", "--help"}, true},
      {"--help after a bad option", {"--bogus", "--help"}, true},
  };
  for (const Program& program : Programs()) {
    for (const Request& request : requests) {
      SCOPED_TRACE(std::string(program.name) + ", " + request.what);
      support::TempDir dir;
      dir.Write("pics.d", fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                                              fixture::GreyPalette()));
      Args argv = {program.path};
      for (const std::string& a : request.args) {
        if (a == "BUSY") {
          argv.insert(argv.end(), program.busy.begin(), program.busy.end());
        } else {
          argv.push_back(a);
        }
      }
      support::ChildOptions o;
      o.directory = dir.path();
      o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
      const support::Outcome r = support::Run(argv, o, 60);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      if (request.help) {
        EXPECT_EQ(r.out.rfind(std::string("Usage: ") + program.name + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("pics.d"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nExit status:\n  0 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n  64     a bad command line"), std::string::npos) << r.out;
        // The formats, in the one list of the decode library, as a
        // paragraph of their own however it is filled into lines.
        EXPECT_EQ(Unfilled(r.out).find(std::string(" Formats: ") + decode::FormatNames() + ";") !=
                      std::string::npos,
                  program.any_picture)
            << r.out;
      } else {
        EXPECT_EQ(r.out, std::string(program.name) + " " + PICSHOW_VERSION + "\n");
      }
      std::vector<std::string> files;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        files.push_back(e.path().filename());
      }
      EXPECT_EQ(files, std::vector<std::string>{"pics.d"}) << "nothing written";
    }
  }
}

// The build's renderings of the same manual: the man page and the table of
// exit codes for docs/, asked for through the environment; a value that
// names neither is a bad command line.
TEST(InfoRequests, TheManualInTheFormatTheBuildAsksFor) {
  struct Case {
    const char* format;
    std::string out_starts;  // PROGRAM stands for the name in upper case
    int exit_code;
    const char* err;
  };
  const Case cases[] = {
      {"man", ".TH PROGRAM ", 0, ""},
      {"exit-codes", "| code | when |\n|---|---|\n| 0 | ", 0, ""},
      {"roff", "", 64, ": PICSHOW_HELP_FORMAT: takes man or exit-codes, not 'roff'"},
  };
  for (const Program& program : Programs()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ", " + c.format);
      support::ChildOptions o;
      o.set_env = {std::string("PICSHOW_HELP_FORMAT=") + c.format};
      o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
      const support::Outcome r = support::Run({program.path, "--help"}, o, 60);
      EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
      std::string upper = program.name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      std::string starts = c.out_starts;
      const size_t at = starts.find("PROGRAM");
      if (at != std::string::npos) starts.replace(at, 7, upper);
      EXPECT_EQ(r.out.rfind(starts, 0), 0u) << r.out;
      if (c.exit_code == 0) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.err, program.name + std::string(c.err) + " (" + program.name +
                             " --help tells more)\n");
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

}  // namespace
