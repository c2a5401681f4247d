// The command line of picshow-record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/for_show.h"
#include "host/args.h"
#include "host/manual.h"
#include "palette/palette.h"
#include "show/show.h"
#include "sim/machine.h"

namespace record {

// With --loop the colours must make one whole turn after the fade-in and come
// round once more: the black first retrace, the fade-in's steps, a rotation
// for each cycled entry to the turn and the one that closes it.
inline constexpr int64_t kLoopKeyAtLeast = 1 + FadeSteps + CycledEntries;
inline constexpr int kMaxScale = 6;

// What picshow-record says of itself in --help and its man page, its
// options among it.
host::Manual Manual();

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
  uint32_t heap_bytes = sim::kDefaultHeapBytes;
  // The host file that stands for pics.d; empty for ./pics.d.
  std::string picture_file;
  // How a PICTURE in another format than PCX becomes the show's pics.d.
  convert::Choice choice;
};

// The files that picshow-record writes, one row each: the option that
// names the file, the member of Options that holds its name, the place in
// the order in which the session begins and replaces the files (0 first),
// and what the option's help says. The video is replaced first: it is the
// largest, so the likeliest to fail, and while it can still fail no other
// file has been replaced. The rows are in the order of the check for two
// options that name the same file.
enum class Dump { kDac, kFrame, kTrace, kVideo };
struct DumpRow {
  Dump dump;
  const char* option;
  std::string Options::*path;
  int replaced;
  const char* help;
};
inline constexpr DumpRow kDumps[] = {
    {Dump::kDac, "--dac", &Options::dac_file, 1,
     "the DAC's 768 levels at every retrace begun in mode 13h"},
    {Dump::kFrame, "--frame", &Options::frame_file, 2,
     "the 64000 bytes of video memory at the first such retrace"},
    {Dump::kTrace, "--trace", &Options::trace_file, 3,
     "one line per BIOS video call, registers on entry"},
    {Dump::kVideo, "--video", &Options::video_file, 0,
     "the show as an animation, lossless WebP or GIF by the extension"},
};
inline constexpr int kDumpCount = sizeof kDumps / sizeof kDumps[0];

// Each row at the index of its Dump, and each place of replacement once.
constexpr bool DumpRowsInOrder() {
  int places = 0;
  for (int i = 0; i < kDumpCount; ++i) {
    if (static_cast<int>(kDumps[i].dump) != i || kDumps[i].replaced < 0 ||
        kDumps[i].replaced >= kDumpCount) {
      return false;
    }
    places |= 1 << kDumps[i].replaced;
  }
  return places == (1 << kDumpCount) - 1;
}
static_assert(DumpRowsInOrder());

// The command line read by the rules of every host program, with
// picshow-record's options and its one PICTURE.
host::Args ReadArgs(int argc, const char* const* argv);

// Throws host::Misuse for a bad command line (host::Args), a malformed value
// or one out of range, --video with an extension other than .webp or .gif,
// --scale or --loop without --video, --loop with a key or break too early
// for a whole turn.
Options ParseOptions(const host::Args& args);

}  // namespace record
