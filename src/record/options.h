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

// The command line read by the rules of every host program, with
// picshow-record's options and its one PICTURE.
host::Args ReadArgs(int argc, const char* const* argv);

// Null, with misuse set, for a bad command line (host::Args), a malformed
// value or one out of range, --video with an extension other than .webp or
// .gif, --scale or --loop without --video, --loop with a key or break too
// early for a whole turn.
std::optional<Options> ParseOptions(const host::Args& args, host::Misuse& misuse);

}  // namespace record
