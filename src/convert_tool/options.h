// The command line of picshow-convert.
#pragma once

#include <optional>
#include <string>

#include "convert/convert.h"
#include "show/show.h"

namespace convert {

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
