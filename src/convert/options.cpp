/*
 * Sorts the argument list in one pass into options and file names, then checks the number of names
 * before storing them. The first problem found sets error and ends the parse, so a caller gets one
 * message and no half-filled Options.
 */
#include "convert/options.h"

#include <vector>

namespace convert {

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options o;
  std::vector<std::string> files;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An empty argument is kept as a file name here and refused after the loop.
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--fill") {
      o.fit = Fit::kFill;
    } else if (arg == "--map") {
      // Taking the value advances i, so the loop does not see it again; with nothing after --map
      // the value is empty and is refused below.
      const std::string value = i + 1 < argc ? argv[++i] : "";
      if (value == "brightness") {
        o.map = Map::kBrightness;
      } else if (value == "index") {
        o.map = Map::kIndex;
      } else {
        error = "--map: takes brightness or index, not '" + value + "'";
        return std::nullopt;
      }
    } else {
      error = arg + ": unknown option";
      return std::nullopt;
    }
  }
  if (files.empty() || files.size() > 2) {
    error = files.empty() ? "no INPUT given" : files[2] + ": one INPUT and one OUTPUT at most";
    return std::nullopt;
  }
  for (const std::string& f : files) {
    if (f.empty()) {
      error = "an empty file name";
      return std::nullopt;
    }
  }
  o.input = files[0];
  if (files.size() == 2) o.output = files[1];
  return o;
}

}  // namespace convert
