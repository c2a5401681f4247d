// The show as an animation: what the monitor showed at each retrace in mode
// 13h, as lossless animated WebP or as GIF, at the VGA's own pace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "show/show.h"
#include "sim/clock.h"
#include "sim/vga.h"

namespace record {

enum class VideoFormat { kWebp, kGif };

// The format that a file name asks for by its ending (.webp or .gif, in any
// case); none for any other name.
std::optional<VideoFormat> VideoFormatOf(const std::string& path);

// One turn of the colour cycle: the cycled entries rotate one place a frame.
inline constexpr int kTurnFrames = CycledEntries;

// Timing. The VGA shows 31469 / 449 = 70.0869 frames a second in mode 13h
// (the simulated VGA's lines a second over its lines a frame). The
// animations take it cut to three decimals, 70.086, as a fraction for
// exact integer timing.
inline constexpr int64_t kVgaFramesPer1000s = sim::kLinesPerSecond * 1000 / sim::kLinesPerFrame;
//
// WebP: VGA frame k starts at round(k * 1000 / 70.086) ms, so each lasts 14
// or 15 ms and the whole never drifts from the VGA's clock.
int64_t WebpFrameStartMs(int64_t k);
// GIF: every frame lasts 2 cs, since browsers slow down shorter ones. Frame
// j of a whole show starts at 20j ms and shows the VGA frame that the clock
// has reached by then; count VGA frames give this many GIF frames.
inline constexpr int kGifFrameCs = 2;
int64_t GifShownFrame(int64_t j);
int64_t GifFrameCount(int64_t count);
// A turn of 255 entries lasts 255 / 70.086 s = 363.84 cs. The GIF loop
// takes the nearest whole number of 2-cs frames, 182 (364 cs), and spreads
// the turn evenly over them: frame j shows VGA frame floor(j * 255 / 182).
// Every step, the one from the last frame back to the first included, is
// then one or two rotations, as everywhere in the cycling, so the loop has
// no seam; the colours turn 0.044% slower than on the VGA, which nobody can
// see.
inline constexpr int kGifLoopFrames = static_cast<int>(
    (2 * int64_t{kTurnFrames} * 100000 + kGifFrameCs * kVgaFramesPer1000s) /
    (2 * kGifFrameCs * kVgaFramesPer1000s));
int64_t GifLoopShownFrame(int64_t j);

struct VideoSettings {
  VideoFormat format = VideoFormat::kWebp;
  int scale = 0;      // 0: 320 x 200 pixel for pixel; N: 320N x 240N, 4:3
  bool loop = false;  // repeat forever; otherwise play once
  // Threads that encode WebP frames beside the caller's; 0 encodes them on
  // the caller's thread. The bytes are the same for any number.
  int threads = 0;
};

// Where the animation's bytes go: a file, or memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Adds bytes at the end; false when they cannot be kept.
  virtual bool Append(const uint8_t* data, size_t size) = 0;
  // Replaces bytes already appended (WebP's sizes and flags at the start,
  // known only at the end).
  virtual bool Overwrite(uint64_t offset, const uint8_t* data, size_t size) = 0;
};

// What the monitor showed at one retrace: video memory, shared with the
// retraces before while it stays the same, and the DAC.
struct Retrace {
  std::shared_ptr<const screen::Frame> frame;
  screen::Dac dac;
};

class ShotWriter;

// The animation, encoded as the show runs: each retrace's frame and DAC
// go in as they come, and the encoded frames go out to the sink, so that
// memory stays the same however long the show. A whole show is encoded
// frame by frame; a loop waits in a window of the last turn's records and
// one more (256) until the colours come round, and is encoded then. Nothing here knows files,
// signals or the terminal; all calls come from one thread.
class VideoExport {
 public:
  // kNoThread: failed, as no thread of the encoder could be started.
  enum class Outcome { kWritten, kNothingToShow, kFailed, kNoThread };

  VideoExport(const VideoSettings& settings, ByteSink& sink);
  ~VideoExport();
  VideoExport(const VideoExport&) = delete;
  VideoExport& operator=(const VideoExport&) = delete;

  // Called with the frames encoded so far, and all of them (0 while that is
  // not yet known), from within Add and Finish.
  void OnProgress(std::function<void(size_t done, size_t total)> progress);

  // One retrace in mode 13h: what the monitor showed as it began. False
  // once the encoder or the sink has failed; Finish then tells why.
  bool Add(const screen::Snapshot& shown);

  // After the last retrace: the rest of the animation. kNothingToShow when
  // there was no retrace in mode 13h, or the colours of a loop never came
  // round; error says which, or why the encoder or the sink failed.
  Outcome Finish(std::string& error);

 private:
  bool Put(const Retrace& retrace, int64_t start_ms);
  void TakeLoop();

  VideoSettings settings_;
  std::unique_ptr<ShotWriter> writer_;
  std::shared_ptr<const screen::Frame> last_frame_;
  std::deque<Retrace> window_;  // a loop's candidates
  bool loop_found_ = false;
  int64_t records_ = 0;
  int64_t next_gif_frame_ = 0;
  size_t total_ = 0;
  std::function<void(size_t, size_t)> progress_;
};

}  // namespace record
