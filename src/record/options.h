// The command line of picshow-record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace record {

inline constexpr int kUsageExit = 64;      // a bad option
inline constexpr int kOutputFileExit = 74; // a dump file cannot be written
inline constexpr int kMachineFaultExit = 70;

inline constexpr const char* kUsage =
    "usage: picshow-record [--key-at N | --break-at N] [--dac FILE] [--frame FILE]\n"
    "                      [--rows 25|43|50] [--heap BYTES] [--trace FILE]\n"
    "                      [--video FILE.webp|FILE.gif [--scale N] [--loop]]\n"
    "                      [PICTURE]\n"
    "  --key-at N    type a space when the N-th retrace after the switch to mode 13h\n"
    "                begins; 0 types it before the program starts (default 320)\n"
    "  --break-at N  type Ctrl-C at that moment instead of the key\n"
    "  --dac FILE    the DAC's 768 levels at every retrace begun in mode 13h\n"
    "  --frame FILE  the 64000 bytes of video memory at the first such retrace\n"
    "  --rows R      text rows on the screen at start (default 25)\n"
    "  --heap BYTES  free memory for the program (default 573440)\n"
    "  --trace FILE  one line per BIOS video call, registers on entry\n"
    "  --video FILE  the show as an animation, lossless WebP or GIF by the extension\n"
    "  --scale N     the animation at 320N x 240N, the 4:3 shape of the monitor\n"
    "                (N from 1 to 6; without it 320 x 200, pixel for pixel)\n"
    "  --loop        one turn of the colours after the fade-in, repeating forever\n"
    "  --help        this text, with the exit codes\n"
    "  --version     the version\n";

// With --loop the colours must make one whole turn after the fade-in and come
// round once more: the black first retrace, 64 fade steps, 255 rotations to
// the turn and the one that closes it.
inline constexpr int64_t kLoopKeyAtLeast = 1 + 64 + 255;
inline constexpr int kMaxScale = 6;

// What --help adds to kUsage.
inline constexpr const char* kHelpIntro =
    "picshow-record runs picshow on a simulated PC in virtual time: a whole show\n"
    "takes milliseconds, the same way every time. The picture is pics.d in the\n"
    "current directory, or PICTURE. The program's own standard output is passed\n"
    "on.\n";
inline constexpr const char* kHelpExits =
    "\n"
    "Exit codes: 0 the show ended after the key; 1 the picture cannot be opened;\n"
    "2 it is not a 256-colour PCX picture; 3 it is over the size limits; 255\n"
    "Ctrl-C; 100, 203 and others a run-time error of the program;\n"
    "64 a bad option; 70 a misuse of the simulated PC; 74 a dump file cannot be\n"
    "written.\n";

struct Options {
  int64_t key_at = 320;
  bool ctrl_c = false;  // the key is a Ctrl-C
  std::string dac_file;
  std::string frame_file;
  std::string trace_file;
  std::string video_file;
  int scale = 0;  // 0: the frame as it is, 320 x 200
  bool loop = false;
  int rows = 25;
  uint32_t heap_bytes = 560 * 1024;
  // The host file that stands for pics.d; empty for ./pics.d.
  std::string picture_file;
};

// Null, with error set, for an unknown option, a missing or malformed value,
// a value out of range, --video with an extension other than .webp or .gif,
// --scale or --loop without --video, --loop with a key or break too early
// for a whole turn, or more than one picture. An argument that does not
// begin with '-', or any after "--", names the picture.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

}  // namespace record
