// --help and --version on every host program: the answer on standard
// output, exit code 0, and nothing else done (no show, no file written);
// every program that reads a picture names the formats it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decode/decode.h"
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
        EXPECT_EQ(r.out.rfind(std::string("usage: ") + program.name + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("pics.d"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit codes: 0 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("64 a bad option"), std::string::npos) << r.out;
        // The formats, in the one list of the decode library.
        EXPECT_EQ(r.out.find(std::string("\nFormats: ") + decode::kFormats + ";") !=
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

}  // namespace
