#include "convert_tool/options.h"

#include <vector>

#include "convert/for_show.h"

namespace convert {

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

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options o;
  std::vector<std::string> files;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--fill") {
      o.fit = Fit::kFill;
    } else if (arg == "--map") {
      const std::string value = i + 1 < argc ? argv[++i] : "";
      const std::optional<Map> map = MapNamed(value);
      if (!map) {
        error = "--map: takes brightness or index, not '" + value + "'";
        return std::nullopt;
      }
      o.map = *map;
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
