// The command line of picshow-convert.
#pragma once

#include <optional>
#include <string>

#include "convert/convert.h"
#include "host/file_error.h"
#include "show/show.h"

namespace convert {

// sysexits.h's codes.
inline constexpr int kUsageExit = 64;                           // EX_USAGE: a bad option
inline constexpr int kDataExit = host::kDataExit;                // not a picture, or no palette
inline constexpr int kNoInputExit = host::kNoInputExit;          // the input cannot be opened
inline constexpr int kSoftwareExit = host::kSoftwareExit;        // a fault of this program
inline constexpr int kCannotCreateExit = host::kCannotCreateExit;  // the output cannot be made

// The text of --help: the usage, the formats read, the options and the
// exit codes.
std::string Help();

struct Options {
  Fit fit = Fit::kInside;
  Map map = Map::kBrightness;
  std::string input;
  std::string output = PictureFileName;
};

// Null, with error set to one line naming the argument and the reason, for
// an unknown option, a missing or bad value, or a wrong number of files.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

}  // namespace convert
