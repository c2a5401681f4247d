/*
 * Builds the manual of picshow-convert and reads its command line by the options that this manual
 * lists, so that the parser and the help share one list. A command line goes through ReadArgs
 * first, which sets the bounds on the files and leaves a misuse in its result. ParseOptions then
 * throws that misuse or turns the arguments into an Options.
 */
#include "convert_tool/options.h"

namespace convert {

host::Manual Manual() {
  host::Manual m;
  m.name = "picshow-convert";
  m.summary = "make a picture that picshow shows from any picture";
  // Written by hand: a change to the options set from WithChoiceOptions below has to be repeated
  // here.
  m.synopsis = {"[--fill]", "[--map brightness|index]", "INPUT", "[OUTPUT]"};
  // The name pics.d is spelled out in this text, while ParseOptions leaves the default to
  // PictureFileName, so the two have to change together.
  m.description = {
      "Makes a picture that picshow shows: a 320x200 PCX with 256 colours that the show's "
      "loader takes, written to OUTPUT, by default pics.d in the current directory, which is "
      "the file that picshow shows. The picture is turned upright by its EXIF orientation.",
      decode::FormatsHelp(),
      "When the compressed picture would pass the show's 64000 bytes, detail is reduced "
      "until it fits, and one line on standard error says so. OUTPUT is written whole or "
      "not at all, and is never INPUT.",
  };
  m.options = WithChoiceOptions({});
  m.files = {
      {"pics.d", "OUTPUT when none is named, in the current directory: the picture that "
                 "picshow and PICSHOW.COM show"},
  };
  m.examples = {
      {"picshow-convert photo.jpg mine.pcx", "makes mine.pcx of a photo, for picshow mine.pcx"},
      {"picshow-convert photo.jpg", "makes pics.d of it, which PICSHOW.COM shows too"},
      {"picshow-convert --map index art.gif",
       "keeps the indices and palette of a picture drawn for colour cycling"},
  };
  m.exit_codes = {
      {0, "OUTPUT written (perhaps with the one line about reduced detail)"},
      {host::kDataExit, "INPUT is empty, not a picture of the formats read, over the size "
                        "limits, cut short, broken, or too much for its decoder (a crash, or "
                        "over its time or memory), or has no palette under --map index"},
      {host::kNoInputExit, "INPUT cannot be opened (missing, no access), is a directory, a "
                           "FIFO or a device, or a read of it fails"},
      {host::kSoftwareExit, "a fault of the converter itself (memory runs out, or the "
                            "decoder's memory cannot be limited)"},
      {host::kOsErrorExit, "the decoder's process cannot be started (a limit on the user's "
                           "processes, or no memory for one); OUTPUT is left as it was"},
      {host::kCannotCreateExit, "OUTPUT cannot be created or written (no such directory, no "
                                "permission, a full disk), is INPUT, is not a regular file (a "
                                "directory, a device, a FIFO, a socket, or a link to one), "
                                "names an open descriptor (/dev/stdout), or is a link that "
                                "leads nowhere while /proc is not mounted"},
      {host::kIoErrorExit, host::kInfoOutputFailure},
  };
  // The shared codes go after this program's own, which keeps them at the end of the list.
  for (const host::ExitCode& c : host::CommonExitCodes()) m.exit_codes.push_back(c);
  return m;
}

host::Args ReadArgs(int argc, const char* const* argv) {
  // At least one file and at most two, each bound with the message for its breach.
  return host::Args(argc, argv, Manual().options,
                    {1, 2, "no INPUT given", "one INPUT and one OUTPUT at most"});
}

Options ParseOptions(const host::Args& args) {
  // Has to come before files() is indexed: only without a misuse is there sure to be a first file.
  if (args.misuse()) throw *args.misuse();
  Options o;
  o.choice = ChoiceOf(args);
  o.input = args.files()[0];
  // With one file, output keeps the default of its declaration.
  if (args.files().size() == 2) o.output = args.files()[1];
  return o;
}

}  // namespace convert
