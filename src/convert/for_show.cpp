#include "convert/for_show.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <vector>

#include "convert/orientation.h"
#include "decode/format.h"
#include "host/file_error.h"
#include "host/info.h"
#include "host/path_name.h"
#include "show/show.h"

namespace convert {
namespace {

// A file name as a shell gives it back to a program: as it is when it has
// nothing special in it, else in single quotes; and after "./" when it
// begins with '-', so that no program takes it for an option.
std::string ShellWord(const std::string& name) {
  const std::string word = !name.empty() && name[0] == '-' ? "./" + name : name;
  bool plain = !word.empty();
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '/' || c == '_' || c == '-' || c == '+' || c == ',';
    plain = plain && ok;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "the current directory";
  return buffer.data();
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A name in the current directory for the show's copy of picture, that
// names no file yet: "art-320x200.pcx", or "art-320x200-2.pcx" and on.
std::string NewPcxName(const std::string& picture) {
  std::string stem = host::LastName(picture);
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  const std::string base = stem + "-320x200";
  std::string name = base + ".pcx";
  for (int n = 2; Exists(name); ++n) name = base + "-" + std::to_string(n) + ".pcx";
  return name;
}

// What a file that failed to load is, for the hint.
enum class Kind { kUnreadable, kNotAPicture, kPcx, kOtherPicture };

struct Inspection {
  Kind kind;
  std::string reason;  // kUnreadable: why
  std::string format;  // kOtherPicture: its name
};

Inspection Inspect(const std::string& path) {
  decode::Input input;
  try {
    input = decode::ReadInput(path);
  } catch (const host::FileError& e) {
    if (e.exit_code == host::kNoInputExit) return {Kind::kUnreadable, e.reason, ""};
    return {Kind::kNotAPicture, "", ""};
  }
  const char* format = decode::FormatOf(input.bytes, path);
  if (format == nullptr) return {Kind::kNotAPicture, "", ""};
  // Only whether it decodes matters here: the picture need not be turned.
  try {
    decode::DecodePicture(input, path);
  } catch (const std::exception&) {
    return {Kind::kNotAPicture, "", ""};
  } catch (const host::FileError&) {
    return {Kind::kNotAPicture, "", ""};
  }
  if (std::strcmp(format, decode::kPcxName) == 0) return {Kind::kPcx, "", ""};
  return {Kind::kOtherPicture, "", format};
}

// How to show the sample, when it is installed, or a picture of one's own.
std::string OwnPictureAdvice(const std::string& program) {
  const std::string own = program + " PICTURE shows a picture of your own (" + decode::kFormats +
                          ")";
  if (!Exists(host::SamplePicture())) return own;
  return program + " --sample shows the sample picture, " + own;
}

std::string Dimensions(int width, int height) {
  return std::to_string(width) + "\u00d7" + std::to_string(height);
}

}  // namespace

std::string FormatsHelp() {
  return std::string("Formats: ") + decode::kFormats + ";\nat most " +
         std::to_string(decode::kMaxPixels / 1'000'000) + " megapixels and " +
         std::to_string(decode::kMaxSide) + " pixels a side. A file cut short is refused.\n";
}

std::vector<host::Option> WithChoiceOptions(std::vector<host::Option> own) {
  own.push_back({"--fill", host::Takes::kNothing, nullptr,
                 "fill the 4:3 screen and crop what is left over; without it a picture of "
                 "another shape is fitted inside, with black bands that never cycle"});
  own.push_back({"--map", host::Takes::kValue, "brightness|index",
                 "brightness (the default): brighter pixels to higher palette indices, 1 to "
                 "255, so the colours flow along the picture's contours; index: keep the "
                 "indices of a picture with a palette (PNG with a palette, GIF, PCX, and BMP "
                 "or TGA of up to 8 bits) and its palette"});
  return own;
}

std::optional<Choice> ChoiceOf(const host::Args& args, host::Misuse& misuse) {
  Choice choice;
  if (args.Has("--fill")) choice.fit = Fit::kFill;
  if (const std::string* map = args.Value("--map")) {
    if (*map == "index") {
      choice.map = Map::kIndex;
    } else if (*map != "brightness") {
      misuse = {"--map", "takes brightness or index, not '" + *map + "'"};
      return std::nullopt;
    }
  }
  return choice;
}

decode::Decoded DecodeUpright(const decode::Input& input, const std::string& path,
                              int* orientation) {
  decode::Decoded picture = decode::DecodePicture(input, path);
  if (orientation != nullptr) *orientation = picture.orientation;
  TurnUpright(picture);
  return picture;
}

Converted ConvertPicture(const decode::Decoded& picture, const Choice& choice,
                         const std::string& path) {
  const PictureSize size{picture.picture_width, picture.picture_height};
  if (choice.map == Map::kBrightness) {
    return FromRgba(picture.rgba.data(), picture.width, picture.height, choice.fit, size);
  }
  if (!picture.indexed) {
    throw host::FileError{host::kDataExit, path,
                          "has no palette, so --map index has no indices to keep"};
  }
  return FromIndexed(picture.indices.data(), picture.width, picture.height,
                     picture.palette.data(), choice.fit, size);
}

std::string OfferPicture(sim::Files& files, const std::string& path, const Choice& choice) {
  files.Stand(PictureFileName, path);
  decode::Input input;
  try {
    input = decode::ReadInput(path);
  } catch (const host::FileError&) {
    return "";  // the program's own open tells
  }
  const char* format = decode::FormatOf(input.bytes, path);
  if (format == nullptr || std::strcmp(format, decode::kPcxName) == 0) return "";
  std::string line;
  try {
    int orientation = 1;
    const decode::Decoded picture = DecodeUpright(input, path, &orientation);
    const Converted converted = ConvertPicture(picture, choice, path);
    const bool turned = orientation >= 2;
    const bool swapped = orientation >= 5;
    line = path + ": " +
           Dimensions(swapped ? picture.picture_height : picture.picture_width,
                      swapped ? picture.picture_width : picture.picture_height) +
           " " + format + (turned ? " shown upright" : " shown") + " as a " +
           Dimensions(320, 200) + " picture";
    if (!converted.note.empty()) line += "; " + converted.note;
    files.Hold(PictureFileName, converted.pcx);
  } catch (const host::FileError& e) {
    line = path + ": " + e.reason + "; the show gets the file as it is";
  } catch (const std::exception& e) {
    line = path + ": " + e.what() + "; the show gets the file as it is";
  }
  return line;
}

std::string LoadFailureHint(const std::string& program, const std::string& picture_file) {
  const bool named = !picture_file.empty();
  const std::string file = named ? picture_file : PictureFileName;
  const std::string where = named ? file : file + " in " + CurrentDirectory();
  const std::string own = OwnPictureAdvice(program);
  const Inspection it = Inspect(file);
  switch (it.kind) {
    case Kind::kUnreadable:
      if (!named && !Exists(file)) {
        return program + ": no picture named, and no " + where + "; " + own;
      }
      return program + ": " + where + " cannot be read (" + it.reason + "); " + own;
    case Kind::kNotAPicture:
      return program + ": " + where + " is not a picture that " + program + " reads; " + own;
    case Kind::kPcx: {
      const std::string copy = ShellWord(NewPcxName(file));
      struct stat st;
      const bool read_only = stat(file.c_str(), &st) == 0 && sim::ReadOnlyForDos(file, st);
      const std::string what = !read_only
                                   ? " is a PCX picture that the show cannot take as it is; "
                                   : " is a PCX picture that the show cannot open: it is "
                                     "read-only, and DOS opens it for writing too; ";
      return program + ": " + where + what + "picshow-convert " + ShellWord(file) + " " + copy +
             " && " + program + " " + copy + " shows it from a new file";
    }
    case Kind::kOtherPicture:
      return program + ": " + where + " is a " + it.format + " picture, not a PCX; " + program +
             " " + ShellWord(file) + " shows it";
  }
  return "";
}

}  // namespace convert
