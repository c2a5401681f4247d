#include "convert/for_show.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "convert/orientation.h"
#include "decode/format.h"
#include "host/file_error.h"
#include "host/info.h"
#include "host/path_name.h"
#include "host/shown_name.h"
#include "pc/runerror.h"
#include "pcx/pcx.h"
#include "show/show.h"

namespace convert {
namespace {

// A file name as a shell gives it back to a program: as it is when it has
// nothing special in it, else in single quotes, or in $'...' when it is not
// text; and after "./" when it begins with '-', so that no program takes it
// for an option.
std::string ShellWord(const std::string& name) {
  const std::string word = !name.empty() && name[0] == '-' ? "./" + name : name;
  if (!host::IsPlainText(word)) return host::ShownName(word);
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
  return host::ShownName(buffer.data());
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as a taken name too.
  return lstat(path.c_str(), &st) == 0;
}

// A name in the current directory for the show's copy of picture, that
// names no file yet: "art-320x200.pcx", or "art-320x200-2.pcx" and on.
std::string NewPcxName(const std::string& picture) {
  std::string stem = host::LastName(picture);
  const size_t dot = stem.find_last_of('.');
  // Only the last extension goes: "art.old.gif" gives "art.old". A dot in first place is part of
  // the name, so ".gif" keeps all of it.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  const std::string base = stem + "-320x200";
  std::string name = base + ".pcx";
  // The name is free at this moment only; nothing reserves it.
  for (int n = 2; Exists(name); ++n) name = base + "-" + std::to_string(n) + ".pcx";
  return name;
}

// As much of a file as the program's PCX loader ever reads: it refuses a
// larger file by its size alone, before it reads more than the header.
constexpr size_t kHeldBytes = size_t{PcxFixedSize} + PictureSize;

// What a file that failed to load is, for the hint.
enum class Kind { kUnreadable, kNotAPicture, kPcx, kOtherPicture };

struct Inspection {
  Kind kind;
  std::string reason;  // kUnreadable: why
  std::string format;  // kOtherPicture: its name
  // kPcx: whether the picture would fit the program's buffer as it is
  bool fits = false;
};

// Whether the file at path decodes, and into what: the one decode of a file
// that went to the program as it is.
Inspection Inspect(const std::string& path) {
  decode::Input input;
  try {
    input = decode::ReadInput(path);
  } catch (const host::FileError& e) {
    if (e.exit_code == host::kNoInputExit) return {Kind::kUnreadable, e.reason, ""};
    return {Kind::kNotAPicture, "", ""};
  }
  const decode::Format* format = decode::GuessFormat(input.bytes, path);
  if (format == nullptr) return {Kind::kNotAPicture, "", ""};
  Inspection it{Kind::kOtherPicture, "", format->name};
  // Only whether it decodes matters here: the picture need not be turned.
  try {
    const decode::Decoded picture = decode::DecodePicture(input, path);
    it.fits = int64_t{picture.picture_width} * picture.picture_height <= PictureSize &&
              input.size <= kHeldBytes;
  } catch (const std::exception&) {
    return {Kind::kNotAPicture, "", ""};
  }
  if (format->id == decode::FormatId::kPcx) it.kind = Kind::kPcx;
  return it;
}

// What the hint knows of a file named to the show without reading it again.
Inspection InspectOffered(const Offer& offer) {
  if (!offer.unreadable.empty()) return {Kind::kUnreadable, offer.unreadable, ""};
  if (offer.format == nullptr) return {Kind::kNotAPicture, "", ""};
  if (offer.format->id == decode::FormatId::kPcx) return Inspect(offer.path);
  return {Kind::kOtherPicture, "", offer.format->name};
}

bool IsText(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    const bool control = b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f';
    if (control || b == 0x7F) return false;
  }
  return true;
}

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Whether output ends with the run-time error report of code.
bool RunErrorReported(const std::string& output, int code) {
  if (code < 1 || code > 255) return false;
  char report[pc::RunErrorReportSize];
  const uint16_t length = pc::FormatRunErrorReport(static_cast<uint8_t>(code), 0, 0, report);
  // The report up to its place, "Runtime error 100 at ".
  const std::string model(report, length);
  const std::string head = model.substr(0, model.find("0000:0000"));
  const size_t line = output.rfind(head);
  return line != std::string::npos && (line == 0 || output[line - 1] == '\n') &&
         output.size() - line == model.size();
}

// How to show the sample, when it is installed, or a picture of one's own.
std::string OwnPictureAdvice(const std::string& program) {
  const std::string own =
      program + " PICTURE shows a picture of your own (" + decode::FormatNames() + ")";
  if (!Exists(host::SamplePicture())) return own;
  return program + " --sample shows the sample picture, " + own;
}

std::string Dimensions(int width, int height) {
  return std::to_string(width) + "\u00d7" + std::to_string(height);
}

}  // namespace

std::vector<host::Option> WithChoiceOptions(std::vector<host::Option> own) {
  own.push_back({"--fill", host::Takes::kNothing, nullptr,
                 "fill the 4:3 screen and crop what is left over; without it a picture of "
                 "another shape is fitted inside, with black bands that never cycle"});
  own.push_back({"--map", host::Takes::kValue, "brightness|index",
                 "brightness (the default): brighter pixels to higher palette indices, " +
                     std::to_string(FirstCycled) + " to " + std::to_string(LastCycled) +
                     ", so the colours flow along the picture's contours; index: keep the "
                 "indices of a picture with a palette (PNG with a palette, GIF, PCX, and BMP "
                 "or TGA of up to 8 bits) and its palette"});
  own.push_back({"--sample", host::Takes::kNothing, nullptr,
                 "show the sample picture that comes with picshow in place of a FILE"});
  return own;
}

std::string PictureFileOf(const host::Args& args) {
  if (!args.Has("--sample")) return args.files().empty() ? "" : args.files()[0];
  if (!args.files().empty()) throw host::Misuse("", "--sample or a FILE, not both");
  return std::string(host::SamplePicture());
}

Choice ChoiceOf(const host::Args& args) {
  Choice choice;
  if (args.Has("--fill")) choice.fit = Fit::kFill;
  if (const std::string* map = args.Value("--map")) {
    if (*map == "index") {
      choice.map = Map::kIndex;
    } else if (*map != "brightness") {
      throw host::Misuse("--map", "takes brightness or index, not '" + *map + "'");
    }
  }
  return choice;
}

namespace {

// The brightness mapping reads nothing of the pixels but their brightness:
// made in the decoder's child, it is all that the child passes back.
void KeepBrightness(decode::Decoded& picture) {
  picture.channel = Brightness(picture.rgba.data(), picture.rgba.size() / 4);
  picture.rgba = {};
}

}  // namespace

decode::Decoded DecodeUpright(const decode::Input& input, const std::string& path,
                              const Choice& choice, int* orientation) {
  decode::Decoded picture = decode::DecodePicture(
      input, path, choice.map == Map::kBrightness ? KeepBrightness : nullptr);
  if (orientation != nullptr) *orientation = picture.orientation;
  TurnUpright(picture);
  return picture;
}

Converted ConvertPicture(const decode::Decoded& picture, const Choice& choice,
                         const std::string& path) {
  const OriginalSize size{picture.picture_width, picture.picture_height};
  if (choice.map == Map::kBrightness) {
    if (!picture.channel.empty()) {
      return FromBrightness(picture.channel.data(), picture.width, picture.height, choice.fit,
                            size);
    }
    return FromRgba(picture.rgba.data(), picture.width, picture.height, choice.fit, size);
  }
  if (!picture.indexed) {
    throw host::FileError{host::kDataExit, path,
                          "has no palette, so --map index has no indices to keep"};
  }
  return FromIndexed(picture.indices.data(), picture.width, picture.height,
                     picture.palette.data(), choice.fit, size);
}

Offer OfferPicture(sim::Files& files, const std::string& path, const Choice& choice) {
  Offer offer;
  offer.path = path;
  // A file that cannot be read reaches the program's own open, which fails
  // as DOS's does.
  files.Stand(PictureFileName, path);
  decode::Input start;
  try {
    start = decode::ReadInputStart(path, kHeldBytes);
  } catch (const host::FileError& e) {
    offer.unreadable = e.reason;
    return offer;
  }
  offer.size = start.size;
  offer.format = decode::GuessFormat(start.bytes, path);
  if (offer.format == nullptr || offer.format->id == decode::FormatId::kPcx) {
    offer.start.assign(start.bytes.begin(),
                       start.bytes.begin() + std::min<size_t>(start.bytes.size(), PcxHeaderSize));
    // Fewer bytes than asked for are the whole file, as it was read, even
    // when it shrank under the read: the program reads one copy to its end.
    const uint64_t size = start.bytes.size() < kHeldBytes ? start.bytes.size() : start.size;
    offer.size = size;
    files.Hold(PictureFileName, std::move(start.bytes), size);
    return offer;
  }
  try {
    int orientation = 1;
    const decode::Decoded picture =
        DecodeUpright(decode::ReadInput(path), path, choice, &orientation);
    const Converted converted = ConvertPicture(picture, choice, path);
    const bool turned = orientation >= 2;
    const bool swapped = orientation >= 5;
    offer.line = host::ShownName(path) + ": " +
                 Dimensions(swapped ? picture.picture_height : picture.picture_width,
                            swapped ? picture.picture_width : picture.picture_height) +
                 " " + offer.format->name + (turned ? " shown upright" : " shown") + " as a " +
                 Dimensions(ScreenWidth, ScreenHeight) + " picture";
    if (!converted.note.empty()) offer.line += "; " + converted.note;
    files.Hold(PictureFileName, converted.pcx);
    offer.converted = true;
  } catch (const host::FileError& e) {
    offer.refused = e.exit_code;
    offer.line = host::ShownName(path) + ": " + e.reason;
  } catch (const std::exception& e) {
    offer.refused = host::kDataExit;
    offer.line = host::ShownName(path) + ": " + e.what();
  }
  return offer;
}

namespace {

// The line after a load that failed with the program's own load result.
std::string LoadFailureHint(const std::string& program, const Offer& offer, int result) {
  const bool named = !offer.path.empty();
  const std::string file = named ? offer.path : PictureFileName;
  const std::string where = named ? host::ShownName(file) : file + " in " + CurrentDirectory();
  const std::string own = OwnPictureAdvice(program);
  const std::string no_room = program + ": " + where + " is a picture that loads, but the " +
                              "program's memory has no room for its loader's " +
                              std::to_string(PictureSize) + "-byte block";
  if (named && offer.converted) return no_room;
  const Inspection it = named ? InspectOffered(offer) : Inspect(file);
  // A picture that fits is refused by its size only when memory is short.
  if (it.kind == Kind::kPcx && it.fits && result == 3) return no_room;
  switch (it.kind) {
    case Kind::kUnreadable:
      if (!named && !Exists(file)) {
        return program + ": no picture named, and no " + where + "; " + own;
      }
      return program + ": " + where + " cannot be read (" + it.reason + "); " + own;
    case Kind::kNotAPicture:
      return program + ": " + where + " is not a picture that " + program + " reads; " + own;
    case Kind::kPcx: {
      // The program opens its own pics.d for reading and writing, as DOS
      // programs did; a file named to it is a copy in memory, which opens.
      struct stat st;
      const bool read_only =
          !named && stat(file.c_str(), &st) == 0 && sim::ReadOnlyForDos(file, st);
      if (read_only && it.fits) {
        return program + ": " + where + " is read-only, and the show opens the " + file +
               " it finds for writing too; " + program + " " + file + " shows it";
      }
      const std::string copy = ShellWord(NewPcxName(file));
      return program + ": " + where + " is a PCX picture that the show cannot take as it is; " +
             "picshow-convert " + ShellWord(file) + " " + copy + " && " + program + " " + copy +
             " shows it from a new file";
    }
    case Kind::kOtherPicture:
      return program + ": " + where + " is a " + it.format + " picture, not a PCX; " + program +
             " " + ShellWord(file) + " shows it";
  }
  return "";
}

// The line after a read of the picture that came up short: what the file
// is, which no picture is.
std::string ShortFileLine(const std::string& program, const Offer& offer) {
  const bool named = !offer.path.empty();
  const std::string where = named ? host::ShownName(offer.path)
                                 : std::string(PictureFileName) + " in " + CurrentDirectory();
  uint64_t size = offer.size;
  std::vector<uint8_t> start = offer.start;
  if (!named) {
    try {
      decode::Input input = decode::ReadInputStart(PictureFileName, PcxHeaderSize);
      size = input.size;
      start = std::move(input.bytes);
    } catch (const host::FileError& e) {
      return program + ": " + where + " cannot be read (" + e.reason + ")";
    }
  }
  std::string what;
  if (size == 0) {
    what = " is empty";
  } else if (size >= PcxHeaderSize) {
    what = " grew shorter while the program read it";
  } else if (IsText(start)) {
    what = " is " + Bytes(size) + " of text, not a picture";
  } else {
    what = " is " + Bytes(size) + ", too short for any picture";
  }
  return program + ": " + where + what + "; " + OwnPictureAdvice(program);
}

}  // namespace

std::string EndLine(const std::string& program, const Offer& offer, int exit_code,
                    const std::string& output) {
  if (exit_code >= 1 && exit_code <= 3 &&
      output.compare(0, std::strlen(LoadFailurePrefix), LoadFailurePrefix) == 0) {
    return LoadFailureHint(program, offer, exit_code);
  }
  if (!RunErrorReported(output, exit_code)) return "";
  if (exit_code == pc::ShortReadError) return ShortFileLine(program, offer);
  if (exit_code == pc::HeapExhaustedError) {
    return program + ": the program has too little memory for its " +
           std::to_string(PictureSize) + "-byte picture buffer";
  }
  const std::string where = offer.path.empty() ? PictureFileName : host::ShownName(offer.path);
  return program + ": " + where + " could not be read: the system refused a read or close " +
         "with DOS error " + std::to_string(exit_code);
}

}  // namespace convert
