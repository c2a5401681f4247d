// picshow: the show in a window on the desktop.
#include <optional>
#include <string>

#include "convert/for_show.h"
#include "desktop/desktop.h"
#include "host/args.h"
#include "host/exits.h"
#include "host/info.h"
#include "host/std_files.h"

namespace {

// The first literal is wrapped in std::string so that each + after it joins strings rather than
// pointers. The exit codes in the text are written out by hand: a change to the codes in host or
// in the program must be made here too.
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
  // Comes before anything that could print or open a file; on failure nothing else runs.
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const host::Args args(argc, argv,
                        convert::WithChoiceOptions({{"--fullscreen", host::Takes::kNothing},
                                                    {"--sample", host::Takes::kNothing}}),
                        {0, 1, nullptr, "one picture at most"});
  // A result of 0 or more is the exit code to end with, and a negative one means go on. The string
  // that Help returns lives until the end of this statement, so its c_str() stays valid throughout
  // the call.
  const int info = host::AnswerInfoRequest(args, "picshow", Help().c_str());
  if (info >= 0) return info;
  if (args.misuse()) return host::ReportMisuse("picshow", *args.misuse());
  host::Misuse misuse;
  // An empty result means the options don't make a choice, and misuse is then what gets reported.
  const std::optional<convert::Choice> choice = convert::ChoiceOf(args, misuse);
  if (!choice) return host::ReportMisuse("picshow", misuse);
  desktop::DesktopOptions options;
  options.choice = *choice;
  options.fullscreen = args.Has("--fullscreen");
  // Without a FILE the name stays empty, which RunDesktop takes as the program's own pics.d.
  if (!args.files().empty()) options.picture_file = args.files()[0];
  if (args.Has("--sample")) {
    // Both would set picture_file, so the pair is refused here; otherwise the sample would
    // silently replace the user's FILE.
    if (!args.files().empty()) {
      return host::ReportMisuse("picshow", {"", "--sample or a FILE, not both"});
    }
    options.picture_file = host::SamplePicture();
  }
  // Reached only with checked options; the show's exit code becomes the process's own.
  return desktop::RunDesktop(options);
}

// Under LeakSanitizer (the sanitizer build of the tests): a block that
// D-Bus, which SDL's video brings up, keeps until the process ends and never
// frees, out of this program's reach.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
