// What the converter does for the programs that show a picture: the file
// named on the command line of picshow or picshow-record, converted in
// memory when it is a picture in another format than PCX, and the hint
// after a load that failed. picshow-convert decodes through the same path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "decode/decode.h"
#include "decode/format.h"
#include "host/args.h"
#include "sim/runtime.h"

namespace convert {

// The options that choose how a picture is converted, the same on every
// program that takes a picture.
struct Choice {
  Fit fit = Fit::kInside;
  Map map = Map::kBrightness;
};

// The program's own options with --fill, --map and --sample, its table of
// options with their help.
std::vector<host::Option> WithChoiceOptions(std::vector<host::Option> own);

// The choice that --fill and --map make; throws host::Misuse for a value of
// --map other than "brightness" or "index".
Choice ChoiceOf(const host::Args& args);

// The picture that a show's command line names: its FILE, the sample
// picture under --sample (host::SamplePicture), or empty for pics.d in the
// current directory. Throws host::Misuse for --sample with a FILE.
std::string PictureFileOf(const host::Args& args);

// The picture decoded (decode::DecodePicture, bounded and contained) for
// ConvertPicture under choice, and turned upright by its EXIF orientation,
// which goes to orientation when it is given (1 to 8; 1 for a picture as
// stored). Under the brightness mapping it comes as its Brightness
// (decode::Decoded::channel), made in the decoder's child, which then
// passes a quarter of the bytes of RGBA. Throws FileError with 65 for
// anything that is not a picture that the converter reads.
decode::Decoded DecodeUpright(const decode::Input& input, const std::string& path,
                              const Choice& choice, int* orientation = nullptr);

// The decoded picture (its RGBA, or its brightness when it comes as one
// channel) as a pics.d, mapped as choice says. Throws FileError
// with 65 under --map index for a picture without a palette, and as
// FromRgba does.
Converted ConvertPicture(const decode::Decoded& picture, const Choice& choice, const std::string& path);

// What OfferPicture made of the file named to a show: its one reading and
// the answer of its one decode, which the line after a show that failed
// takes instead of reading or decoding the picture again.
struct Offer {
  std::string path;  // the file named; empty for pics.d in the current directory
  // Said at once (without the program's name and the line end): what was
  // done, or why the picture is refused; empty for a file that goes as it is.
  std::string line;
  // Not 0 for a picture of a format that the converter reads, other than
  // PCX, that it refused: the exit code (65), with line saying why. The
  // show does not run.
  int refused = 0;
  // The format by its signature; null for none.
  const decode::Format* format = nullptr;
  bool converted = false;  // held as the converted picture
  std::string unreadable;  // why the file cannot be read, when it cannot
  // A file that goes as it is: its size and its first bytes, up to a PCX
  // header's.
  uint64_t size = 0;
  std::vector<uint8_t> start;
};

// Makes path the pics.d that the simulated PC's program opens, as a private
// copy held in memory, so that the program opens it whatever its owner and
// mode and nothing can write it. A picture in a format that the converter
// reads, other than PCX, is converted in memory and held as pics.d, with a
// line that says so: "photo.jpg: 4000×3000 JPEG shown as a 320×200 picture",
// and the converter's note when detail was reduced; one that it refuses is
// not offered at all (refused, and line saying why). A PCX or a file of no
// known signature goes to the program as it is, so that its own load result
// tells what is wrong: only as much of it as the program's loader ever reads
// (a PCX over the loader's size limit is refused by its size alone). A file
// that cannot be read reaches the program's open as it is, which fails.
Offer OfferPicture(sim::Files& files, const std::string& path, const Choice& choice);

// One line, without its line end, for standard error after the show ended
// with exit_code and wrote output, when that is not 0: what is wrong with the
// picture (the file offered, or pics.d in the current directory when none
// was), in plain words, and a command that shows it or a picture of one's
// own. After a load that failed the command writes no file that exists: a
// PCX that the show cannot take is converted into a new file in the current
// directory. The sample picture (PROGRAM --sample) is offered when it is
// there. Empty after 0, after a break (Ctrl-C, Ctrl-Break: the user's own
// end) and after an end that the front-end reports itself.
std::string EndLine(const std::string& program, const Offer& offer, int exit_code,
                    const std::string& output);

}  // namespace convert
