#include "record/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "record/video.h"

namespace record {
namespace {

// A whole decimal number from 0 to max, nothing else.
bool ParseNumber(const char* text, uint64_t max, uint64_t& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  value = v;
  return true;
}

}  // namespace

std::string Usage() {
  return std::string(
             "usage: picshow-record [--key-at N | --break-at N] [--dac FILE] [--frame FILE]\n"
             "                      [--rows 25|43|50] [--heap BYTES] [--trace FILE]\n"
             "                      [--video FILE.webp|FILE.gif [--scale N] [--loop]]\n"
             "                      [--fill] [--map brightness|index] [PICTURE]\n"
             "  --key-at N    type a space when the N-th retrace after the switch to mode 13h\n"
             "                begins; 0 types it before the program starts (default 320)\n"
             "  --break-at N  type Ctrl-C at that moment instead of the key\n"
             "  --dac FILE    the DAC's 768 levels at every retrace begun in mode 13h\n"
             "  --frame FILE  the 64000 bytes of video memory at the first such retrace\n"
             "  --rows R      text rows on the screen at start (default 25)\n"
             "  --heap BYTES  free memory for the program (default ") +
         std::to_string(sim::kDefaultHeapBytes) +
         ")\n"
         "  --trace FILE  one line per BIOS video call, registers on entry\n"
         "  --video FILE  the show as an animation, lossless WebP or GIF by the extension\n"
         "  --scale N     the animation at 320N x 240N, the 4:3 shape of the monitor\n"
         "                (N from 1 to 6; without it 320 x 200, pixel for pixel)\n"
         "  --loop        one turn of the colours after the fade-in, repeating forever\n" +
         convert::kChoiceHelp +
         "  --help        this text, with the exit codes\n"
         "  --version     the version\n";
}

std::string Help() {
  return Usage() +
         "\n"
         "picshow-record runs picshow on a simulated PC in virtual time: a whole show\n"
         "takes milliseconds, the same way every time. The picture is pics.d in the\n"
         "current directory, or PICTURE: a PCX as it is, or any other picture, made\n"
         "into one in memory as picshow-convert makes it. The program's own standard\n"
         "output is passed on.\n" +
         convert::FormatsHelp() +
         "\n"
         "Exit codes: 0 the show ended after the key; 1 the picture cannot be opened;\n"
         "2 it is not a 256-colour PCX picture; 3 it is over the size limits; 255\n"
         "Ctrl-C; 100, 203 and others a run-time error of the program;\n"
         "64 a bad option; 70 a misuse of the simulated PC; 74 a dump file cannot be\n"
         "written.\n";
}

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options o;
  bool have_key = false;
  bool have_break = false;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!only_files && name == "--") {
      only_files = true;
      continue;
    }
    if (only_files || name.empty() || name[0] != '-') {
      if (name.empty() || !o.picture_file.empty()) {
        error = name.empty() ? "an empty picture name" : "one picture at most, not '" + name + "'";
        return std::nullopt;
      }
      o.picture_file = name;
      continue;
    }
    if (name == "--loop") {
      o.loop = true;
      continue;
    }
    if (name == "--fill") {
      o.choice.fit = convert::Fit::kFill;
      continue;
    }
    if (name != "--key-at" && name != "--break-at" && name != "--dac" && name != "--frame" &&
        name != "--rows" && name != "--heap" && name != "--trace" && name != "--video" &&
        name != "--scale" && name != "--map") {
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
    if (value == nullptr || *value == '\0') {
      error = "option " + name + " needs a value";
      return std::nullopt;
    }
    ++i;
    uint64_t n = 0;
    if (name == "--key-at" || name == "--break-at") {
      if (!ParseNumber(value, INT64_MAX, n)) {
        error = name + " takes a retrace count, not '" + value + "'";
        return std::nullopt;
      }
      (name == "--key-at" ? have_key : have_break) = true;
      o.key_at = static_cast<int64_t>(n);
      o.ctrl_c = name == "--break-at";
    } else if (name == "--rows") {
      if (!ParseNumber(value, 99, n) || (n != 25 && n != 43 && n != 50)) {
        error = std::string("--rows takes 25, 43 or 50, not '") + value + "'";
        return std::nullopt;
      }
      o.rows = static_cast<int>(n);
    } else if (name == "--heap") {
      if (!ParseNumber(value, 0xFFFFFFFFull, n)) {
        error = std::string("--heap takes a byte count, not '") + value + "'";
        return std::nullopt;
      }
      o.heap_bytes = static_cast<uint32_t>(n);
    } else if (name == "--scale") {
      if (!ParseNumber(value, kMaxScale, n) || n == 0) {
        error = std::string("--scale takes 1 to 6, not '") + value + "'";
        return std::nullopt;
      }
      o.scale = static_cast<int>(n);
    } else if (name == "--video") {
      if (!VideoFormatOf(value)) {
        error = std::string("--video makes .webp or .gif files, not '") + value + "'";
        return std::nullopt;
      }
      o.video_file = value;
    } else if (name == "--map") {
      const std::optional<convert::Map> map = convert::MapNamed(value);
      if (!map) {
        error = std::string("--map takes brightness or index, not '") + value + "'";
        return std::nullopt;
      }
      o.choice.map = *map;
    } else if (name == "--dac") {
      o.dac_file = value;
    } else if (name == "--frame") {
      o.frame_file = value;
    } else {
      o.trace_file = value;
    }
  }
  if (have_key && have_break) {
    error = "--key-at and --break-at exclude each other";
    return std::nullopt;
  }
  if (o.video_file.empty() && (o.scale != 0 || o.loop)) {
    error = "--scale and --loop go with --video";
    return std::nullopt;
  }
  if (o.loop && o.key_at < kLoopKeyAtLeast) {
    error = "--loop needs the colours to turn once after the fade-in: the key or break at "
            "retrace " + std::to_string(kLoopKeyAtLeast) + " or later";
    return std::nullopt;
  }
  return o;
}

}  // namespace record
