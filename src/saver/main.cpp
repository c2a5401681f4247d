// picshow-saver: the show as an XScreenSaver hack.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "convert/for_show.h"
#include "decode/format.h"
#include "host/args.h"
#include "host/exits.h"
#include "host/info.h"
#include "host/manual.h"
#include "host/std_files.h"
#include "saver/saver.h"

namespace {

constexpr const char* kProgram = "picshow-saver";
// The longest time a picture is shown: a week.
constexpr long kMostMinutes = 7 * 24 * 60;

// What picshow-saver says of itself in --help and its man page.
host::Manual Manual() {
  // The exit codes and options set here are also facts of the program: main parses the command
  // line by this table, and RunSaver returns the codes, so a change in either place needs the
  // other changed too.
  host::Manual m;
  m.name = kProgram;
  m.summary = "picshow's colour-cycling show as an XScreenSaver hack";
  m.synopsis = {"[-root | -window-id ID]", "[--minutes N]", "[--fill]",
                "[--map brightness|index]", "[--picture FILE | --folder DIR]"};
  m.description = {
      "Shows picshow's show as a screensaver, as a VGA PC showed it: a picture fades in "
      "under picshow's own colour gradient, its colours cycle at every vertical retrace, and "
      "after N minutes the screen fades out and the next picture fades in. It draws into the "
      "window that XScreenSaver gives it (XSCREENSAVER_WINDOW), the one that -window-id "
      "names, or the root window with -root; with none of these it opens a window of its "
      "own, for trying it out.",
      "A picture that cannot be read is skipped, with one line on standard error the first "
      "time, and the next one is shown. The sample picture installed with picshow is shown "
      "when nothing is named, or nothing in the folder can be read.",
      decode::FormatsHelp(),
      "Keys do not end it: XScreenSaver takes them. SIGTERM or SIGINT ends it at once.",
  };
  // main hands this list to host::Args as well, so it is both the help text and the parser's
  // table. The two spellings of an option are separate entries, and main has to ask for each of
  // them by name.
  m.options = convert::WithChoiceOptions({
      {"--picture", host::Takes::kFile, "FILE", "show this picture"},
      {"--folder", host::Takes::kFile, "DIR",
       "show the pictures of this folder in turn, by name"},
      {"--minutes", host::Takes::kValue, "N", "show each picture for N minutes (default 5)"},
      {"-root", host::Takes::kNothing, nullptr, "draw into the root window"},
      {"--root", host::Takes::kNothing, nullptr, "the same as -root"},
      {"-window-id", host::Takes::kValue, "ID",
       "draw into the window ID, in decimal or in hexadecimal after 0x"},
      {"--window-id", host::Takes::kValue, "ID", "the same as -window-id"},
  });
  m.files = {
      {host::InstalledSamplePicture(), "the sample picture, shown when nothing else can be"},
  };
  m.examples = {
      {"picshow-saver -root --folder ~/Pictures --minutes 3",
       "shows the pictures of ~/Pictures on the whole screen, three minutes each"},
      {"picshow-saver --picture photo.jpg", "shows a picture of your own in a window"},
  };
  // The close button of the program's own window sets the same flag as the signals, which is why
  // both end with 0.
  m.exit_codes = {
      {0, "ended by SIGTERM or SIGINT, or its own window was closed"},
      {host::kNoInputExit, "nothing can be shown, not even the sample picture"},
      {host::kUnavailableExit,
       "no display, the window cannot be drawn into, or the window or the display went away; "
       "one line on standard error names the cause"},
      {host::kOsErrorExit, "the show's thread cannot be started (a limit on the user's "
                           "processes, or no memory for one)"},
      {host::kIoErrorExit, host::kInfoOutputFailure},
  };
  for (const host::ExitCode& c : host::CommonExitCodes()) m.exit_codes.push_back(c);
  return m;
}

// A window id as XScreenSaver writes it: decimal, or hexadecimal with 0x.
std::optional<unsigned long> WindowId(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: "0x1e00007" and "31457287" give the same id.
  const unsigned long id = std::strtoul(text.c_str(), &end, 0);
  // strtoul stops at the first character that it cannot use, so "12ab" leaves end at 'a' and is
  // refused. Zero is refused too, since X uses it for no window.
  if (*end != 0 || id == 0) return std::nullopt;
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything that prints or connects to the display. On failure main adds no message,
  // just the exit code.
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const host::Manual manual = Manual();
  const host::Args args(argc, argv, manual.options,
                        {0, 0, nullptr, "no file: --picture FILE or --folder DIR"});
  // Stands before the misuse test, so an answer given here wins over a misuse on the same command
  // line.
  if (const std::optional<int> info = host::AnswerInfoRequest(args, manual)) return *info;
  if (args.misuse()) return host::ReportMisuse(kProgram, *args.misuse());
  saver::SaverOptions options;
  try {
    // ChoiceOf reports a bad value by throwing; catching it here gives it the same report and exit
    // code as the misuses that Args finds.
    options.choice = convert::ChoiceOf(args);
  } catch (const host::Misuse& misuse) {
    return host::ReportMisuse(kProgram, misuse);
  }
  // RunSaver takes an empty string as not named: with both left empty it shows the sample picture.
  if (const std::string* p = args.Value("--picture")) options.picture = *p;
  if (const std::string* f = args.Value("--folder")) options.folder = *f;
  if (!options.picture.empty() && !options.folder.empty()) {
    return host::ReportMisuse(kProgram, {"", "--picture or --folder, not both"});
  }
  if (const std::string* m = args.Value("--minutes")) {
    char* end = nullptr;
    const long minutes = std::strtol(m->c_str(), &end, 10);
    // The range test also catches overflow, because strtol then returns the largest or smallest
    // long. With the limit at 7 * 24 * 60 = 10080, "10080" passes, while "10081", "0" and "5m" are
    // refused.
    if (m->empty() || *end != 0 || minutes < 1 || minutes > kMostMinutes) {
      return host::ReportMisuse(
          kProgram, {"--minutes", "takes a whole number of minutes from 1 to " +
                                      std::to_string(kMostMinutes) + ", not '" + *m + "'"});
    }
    // Without --minutes the five minutes set in SaverOptions stand.
    options.show_for = std::chrono::minutes(minutes);
  }
  // For the tests: each picture for this many seconds, and a line at each
  // picture's end.
  if (const char* s = std::getenv("PICSHOW_SAVER_TEST_SECONDS"); s != nullptr && *s != 0) {
    // Set after --minutes, so it replaces that value. Text without a number counts as 0 seconds,
    // and then the key that ends a picture is typed at the first Tick after Open.
    options.show_for = std::chrono::seconds(std::atol(s));
    options.note_ends = true;
  }

  // Read here but used last: -root and -window-id both win over the environment, so a malformed
  // variable does no harm when the command line names the target.
  const char* given = std::getenv("XSCREENSAVER_WINDOW");
  const std::string* window_id = args.Value("-window-id");
  // With both spellings given, the value of -window-id counts.
  if (window_id == nullptr) window_id = args.Value("--window-id");
  if (args.Has("-root") || args.Has("--root")) {
    if (window_id != nullptr) {
      return host::ReportMisuse(kProgram, {"", "-root or -window-id, not both"});
    }
    // The kind is enough: XPresenter::Start asks the display for its root window and does not read
    // the id.
    options.target.kind = saver::Target::Kind::kRoot;
  } else if (window_id != nullptr) {
    const std::optional<unsigned long> window = WindowId(*window_id);
    if (!window) {
      return host::ReportMisuse(kProgram,
                                {"-window-id", "takes a window id, not '" + *window_id + "'"});
    }
    // Just the text has been checked so far. Whether the display has such a window shows in
    // XPresenter::Start, whose failure RunSaver turns into kUnavailableExit.
    options.target = {saver::Target::Kind::kGiven, *window};
  } else if (given != nullptr && *given != 0) {
    const std::optional<unsigned long> window = WindowId(given);
    if (!window) {
      // The fault is in the environment, not in an argument, so the line names the variable, but
      // the exit code is that of wrong usage.
      std::fprintf(stderr, "%s: XSCREENSAVER_WINDOW: not a window id: '%s'\n", kProgram, given);
      return host::kUsageExit;
    }
    options.target = {saver::Target::Kind::kGiven, *window};
  }
  // When no branch above applied, target keeps its default. RunSaver's result becomes the exit
  // code of the process.
  return saver::RunSaver(options);
}
