// What the converter does for the programs that show a picture: the file
// named on the command line of picshow or picshow-record, converted in
// memory when it is a picture in another format than PCX, and the hint
// after a load that failed. picshow-convert decodes through the same path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "decode/decode.h"
#include "host/args.h"
#include "sim/runtime.h"

namespace convert {

// The options that choose how a picture is converted, the same on every
// program that takes a picture.
struct Choice {
  Fit fit = Fit::kInside;
  Map map = Map::kBrightness;
};

// The program's own options with --fill and --map, its table of options
// with their help.
std::vector<host::Option> WithChoiceOptions(std::vector<host::Option> own);

// The choice that --fill and --map make; null, with misuse set, for a
// value of --map other than "brightness" or "index".
std::optional<Choice> ChoiceOf(const host::Args& args, host::Misuse& misuse);

// The paragraph of --help that names the formats read and their limits.
std::string FormatsHelp();

// The picture decoded (decode::DecodePicture, bounded and contained) and
// turned upright by its EXIF orientation, which goes to orientation when
// it is given (1 to 8; 1 for a picture as stored). Throws FileError with 65
// for anything that is not a picture that the converter reads.
decode::Decoded DecodeUpright(const decode::Input& input, const std::string& path,
                              int* orientation = nullptr);

// The decoded picture as a pics.d, mapped as choice says. Throws FileError
// with 65 under --map index for a picture without a palette, and as
// FromRgba does.
Converted ConvertPicture(const decode::Decoded& picture, const Choice& choice, const std::string& path);

// Makes path the pics.d that the simulated PC's program opens. A picture
// in a format that the converter reads, other than PCX, is converted in
// memory and held as pics.d; a PCX, a file that is no such picture, or one
// that cannot be read goes to the program as it is, so that its own load
// result tells what is wrong. Returns the one line (without the program's
// name and the line end) that says what was done: "photo.jpg: 4000×3000
// JPEG shown as a 320×200 picture", and the converter's note when detail
// was reduced; or why a picture could not be converted; or nothing when the
// file goes as it is unasked.
std::string OfferPicture(sim::Files& files, const std::string& path, const Choice& choice);

// One line, without its line end, for standard error under the program's
// own line after a load that failed: what is wrong with the picture that
// was looked for (picture_file, or pics.d in the current directory when it
// is empty), and a command that shows it or a picture of one's own. The
// command writes no file that exists: a PCX that the show cannot take is
// converted into a new file in the current directory. The sample picture
// (picshow --sample) is offered when it is installed.
std::string LoadFailureHint(const std::string& program, const std::string& picture_file);

}  // namespace convert
