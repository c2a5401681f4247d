/*
 * Describes the command line to the shared host::Args and turns what that read into an Options.
 * ReadArgs runs first; ParseOptions then passes on a misuse that Args holds, or one that ChoiceOf
 * finds.
 */
#include "convert_tool/options.h"

namespace convert {

// The formats and the picture options come from shared text, but the exit codes are typed out here
// and have to be kept in step with the code by hand.
std::string Help() {
  return std::string(
             "usage: picshow-convert [--fill] [--map brightness|index] INPUT [OUTPUT]\n"
             "\n"
             "Makes a picture that picshow shows: a 320x200 PCX with 256 colours that\n"
             "the show's loader takes, written to OUTPUT, by default pics.d in the\n"
             "current directory, which is the file that picshow shows.\n") +
         FormatsHelp() + "\n" + kChoiceHelp +
         "  --help        this text\n"
         "  --version     the version\n"
         "\n"
         "When the compressed picture would pass the show's 64000 bytes, detail is\n"
         "reduced until it fits, and one line on standard error says so.\n"
         "\n"
         "Exit codes: 0 written; 64 a bad option; 65 INPUT is not a picture that is\n"
         "read (another format, too large, cut short, or a decoder that fails on it),\n"
         "or has no palette for --map index; 66 INPUT cannot be opened; 73 OUTPUT\n"
         "cannot be created, or is INPUT; 70 a fault of this program.\n";
}

host::Args ReadArgs(int argc, const char* const* argv) {
  return host::Args(argc, argv, WithChoiceOptions({}),
                    {1, 2, "no INPUT given", "one INPUT and one OUTPUT at most"});
}

std::optional<Options> ParseOptions(const host::Args& args, host::Misuse& misuse) {
  // Checked before files() is indexed below, which relies on the limit of at least one file set in
  // ReadArgs.
  if (args.misuse()) {
    misuse = *args.misuse();
    return std::nullopt;
  }
  const std::optional<Choice> choice = ChoiceOf(args, misuse);
  if (!choice) return std::nullopt;
  Options o;
  o.choice = *choice;
  o.input = args.files()[0];
  // With one file, output keeps the default that Options gives it.
  if (args.files().size() == 2) o.output = args.files()[1];
  return o;
}

}  // namespace convert
