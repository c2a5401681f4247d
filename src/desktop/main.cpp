// picshow: the show in a window on the desktop.
#include <cstdio>
#include <optional>
#include <string>

#include "convert/for_show.h"
#include "desktop/desktop.h"
#include "host/exits.h"
#include "host/info.h"
#include "host/std_files.h"

namespace {

std::string Help() {
  return std::string(
             "usage: picshow [--fullscreen] [--fill] [--map brightness|index]\n"
             "               [--sample | FILE]\n"
             "\n"
             "Shows a picture in a window, as a VGA PC showed it: the picture fades\n"
             "in under picshow's own colour gradient, the colours cycle until a key\n"
             "is pressed, and the screen fades out. The picture is pics.d in the\n"
             "current directory, a 320x200 PCX with 256 colours, or FILE: a PCX as\n"
             "it is, or any other picture, made into one in memory as picshow-convert\n"
             "makes it.\n") +
         convert::FormatsHelp() + "\n" + convert::kChoiceHelp +
         "  --fullscreen  start on the whole screen; Alt+Enter switches between the\n"
         "                window and the whole screen at any time\n"
         "  --sample      show the sample picture installed with picshow\n"
         "  --help        this text\n"
         "  --version     the version\n"
         "\n"
         "Any key that types a character ends the show; Ctrl-C, Ctrl-Break or\n"
         "closing the window ends it at once.\n"
         "\n"
         "Exit codes: 0 the show ended after a key; 1 the picture cannot be opened;\n"
         "2 it is not a 256-colour PCX picture; 3 it is over the size limits; 255\n"
         "Ctrl-C or Ctrl-Break; 69 no display; 64 a bad option; 70 a fault of the\n"
         "simulated PC; 100, 203 and others a run-time error of the program.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const int info = host::AnswerInfoRequest(argc, argv, "picshow", Help().c_str());
  if (info >= 0) return info;
  desktop::DesktopOptions options;
  std::string& picture_file = options.picture_file;
  convert::Choice& choice = options.choice;
  bool only_files = false;
  int files = 0;
  bool sample = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!only_files && arg == "--") {
      only_files = true;
    } else if (!only_files && arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (!only_files && arg == "--sample") {
      sample = true;
    } else if (!only_files && arg == "--fill") {
      choice.fit = convert::Fit::kFill;
    } else if (!only_files && arg == "--map") {
      const std::string value = i + 1 < argc ? argv[++i] : "";
      const std::optional<convert::Map> map = convert::MapNamed(value);
      if (!map) {
        std::fprintf(stderr,
                     "picshow: --map: takes brightness or index, not '%s' (picshow --help tells "
                     "more)\n",
                     value.c_str());
        return host::kUsageExit;
      }
      choice.map = *map;
    } else if (!only_files && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "picshow: %s: unknown option (picshow --help tells more)\n",
                   arg.c_str());
      return host::kUsageExit;
    } else if (arg.empty() || ++files > 1) {
      std::fprintf(stderr, "picshow: '%s': %s (picshow --help tells more)\n", arg.c_str(),
                   arg.empty() ? "an empty file name" : "one picture at most");
      return host::kUsageExit;
    } else {
      picture_file = arg;
    }
  }
  if (sample) {
    if (files > 0) {
      std::fprintf(stderr, "picshow: --sample or a FILE, not both (picshow --help tells more)\n");
      return host::kUsageExit;
    }
    picture_file = host::SamplePicture();
  }
  return desktop::RunDesktop(options);
}

// Under LeakSanitizer (the sanitizer build of the tests): a block that
// D-Bus, which SDL's video brings up, keeps until the process ends and never
// frees, out of this program's reach.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
