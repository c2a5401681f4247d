// picshow: the show in a window on the desktop.
#include <optional>
#include <string>

#include "convert/for_show.h"
#include "desktop/desktop.h"
#include "host/args.h"
#include "host/exits.h"
#include "host/info.h"
#include "host/manual.h"
#include "host/std_files.h"

namespace {

// What picshow says of itself in --help and its man page.
host::Manual Manual() {
  host::Manual m;
  m.name = "picshow";
  m.summary = "show a picture of your own under cycling colours, as a VGA PC did";
  // Written by hand, apart from the options below, so a change to one needs the same change in the
  // other.
  m.synopsis = {"[--fullscreen]", "[--fill]", "[--map brightness|index]", "[--sample | FILE]"};
  m.description = {
      "Shows a picture in a window, as a VGA PC showed it: the picture fades in under "
      "picshow's own colour gradient, the colours cycle at every vertical retrace until a "
      "key is pressed, and the screen fades out. The picture is FILE, or pics.d in the "
      "current directory: a 320x200 PCX with 256 colours goes to the show as it is, any "
      "other picture is made into one in memory as picshow-convert makes it, and one line "
      "on standard error says so.",
      decode::FormatsHelp(),
      "Any key that types a character ends the show; Ctrl-C, Ctrl-Break or closing the "
      "window ends it at once.",
  };
  // main parses the command line against this same list, so it decides what is accepted as well as
  // what the help shows. The spelling of --fullscreen must match the one main asks args for.
  m.options = convert::WithChoiceOptions(
      {{"--fullscreen", host::Takes::kNothing, nullptr,
        "start on the whole screen; Alt+Enter switches between the window and the whole "
        "screen at any time"}});
  m.files = {
      {"pics.d", "the picture shown when no FILE is named, in the current directory"},
      {host::InstalledSamplePicture(), "the sample picture that --sample shows"},
  };
  m.examples = {
      {"picshow --sample", "shows the sample picture in a window"},
      {"picshow photo.jpg", "shows a picture of your own"},
      {"picshow --fullscreen --fill photo.jpg",
       "shows it on the whole screen, filling the screen and cropping what is left over"},
  };
  // The show's own codes come first, then the common ones, then the two whose wording is given
  // here.
  m.exit_codes = host::ShowExitCodes();
  for (const host::ExitCode& c : host::CommonExitCodes()) m.exit_codes.push_back(c);
  m.exit_codes.push_back({host::kUnavailableExit,
                          "no display, no window can be opened, or the display is lost during "
                          "the show; one line on standard error names the cause"});
  m.exit_codes.push_back({host::kIoErrorExit, host::kInfoOutputFailure});
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything is parsed, printed or opened; on failure the exit code is the only sign
  // given from here.
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const host::Manual manual = Manual();
  // No FILE or one FILE fits; the text is for a command line with more.
  const host::Args args(argc, argv, manual.options, {0, 1, nullptr, "one picture at most"});
  // A request for information ends the run here with its own exit code, before the show's options
  // are looked at and before any simulated machine or window exists.
  if (const std::optional<int> info = host::AnswerInfoRequest(args, manual)) return *info;
  desktop::DesktopOptions options;
  try {
    // Args keeps a misuse it found instead of throwing it. Throwing it here gives it the same
    // report and exit code as one thrown while the choice or the picture's name is worked out.
    if (args.misuse()) throw *args.misuse();
    options.choice = convert::ChoiceOf(args);
    options.fullscreen = args.Has("--fullscreen");
    // When this is empty, RunDesktop offers no picture in place of pics.d and the show goes on
    // with the current directory's own.
    options.picture_file = convert::PictureFileOf(args);
  } catch (const host::Misuse& misuse) {
    return host::ReportMisuse("picshow", misuse);
  }
  // Outside the try block, so only mistakes on the command line are reported as misuse.
  return desktop::RunDesktop(options);
}

// Under LeakSanitizer (the sanitizer build of the tests): a block that
// D-Bus, which SDL's video brings up, keeps until the process ends and never
// frees, out of this program's reach.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
