// The command line of picshow-convert.
#pragma once

#include <optional>
#include <string>

#include "convert/convert.h"
#include "host/file_error.h"
#include "host/picture.h"

namespace convert {

// sysexits.h's codes.
inline constexpr int kUsageExit = 64;                           // EX_USAGE: a bad option
inline constexpr int kDataExit = host::kDataExit;                // not a picture, or no palette
inline constexpr int kNoInputExit = host::kNoInputExit;          // the input cannot be opened
inline constexpr int kSoftwareExit = host::kSoftwareExit;        // a fault of this program
inline constexpr int kCannotCreateExit = host::kCannotCreateExit;  // the output cannot be made

inline constexpr const char* kHelp =
    "usage: picshow-convert [--fill] [--map brightness|index] INPUT [OUTPUT]\n"
    "\n"
    "Makes a picture that picshow shows: a 320x200 PCX with 256 colours that\n"
    "the show's loader takes, written to OUTPUT, by default pics.d in the\n"
    "current directory, which is the file that picshow shows.\n"
    "INPUT: PNG, JPEG, GIF (its first frame), BMP, TGA or PCX.\n"
    "\n"
    "  --fill        fill the 4:3 screen and crop what is left over; without it\n"
    "                a picture of another shape is fitted inside, with black\n"
    "                bands that never cycle\n"
    "  --map brightness\n"
    "                brighter pixels to higher palette indices, 1 to 255, so the\n"
    "                colours flow along the picture's contours (the default)\n"
    "  --map index   keep the indices of a picture with a palette (PNG with a\n"
    "                palette, GIF, 8-bit BMP, PCX) and its palette\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "When the compressed picture would pass the show's 64000 bytes, detail is\n"
    "reduced until it fits, and one line on standard error says so.\n"
    "\n"
    "Exit codes: 0 written; 64 a bad option; 65 INPUT is not a picture, or has\n"
    "no palette for --map index; 66 INPUT cannot be opened; 73 OUTPUT cannot be\n"
    "created, or is INPUT; 70 a fault of this program.\n";

enum class Map { kBrightness, kIndex };

struct Options {
  Fit fit = Fit::kInside;
  Map map = Map::kBrightness;
  std::string input;
  std::string output = host::kPictureName;
};

// Null, with error set to one line naming the argument and the reason, for
// an unknown option, a missing or bad value, or a wrong number of files.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

}  // namespace convert
