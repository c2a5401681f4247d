// The show as an animation: what the monitor showed at each retrace in mode
// 13h, as lossless animated WebP or as GIF, at the VGA's own pace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "record/reel.h"

namespace record {

enum class VideoFormat { kWebp, kGif };

// The format that a file name asks for by its ending (.webp or .gif, in any
// case); none for any other name.
std::optional<VideoFormat> VideoFormatOf(const std::string& path);

// One turn of the colour cycle: entries 1 to 255 rotate one place a frame.
inline constexpr int kTurnFrames = 255;

// Timing. The VGA shows 70.086 frames a second in mode 13h.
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
// A turn lasts 255 / 70.086 s = 363.84 cs. The GIF loop takes the nearest
// whole number of 2-cs frames, 182 (364 cs), and spreads the turn evenly
// over them: frame j shows VGA frame floor(j * 255 / 182). Every step, the
// one from the last frame back to the first included, is then one or two
// rotations, as everywhere in the cycling, so the loop has no seam; the
// colours turn 0.044% slower than on the VGA, which nobody can see.
inline constexpr int kGifLoopFrames = 182;
int64_t GifLoopShownFrame(int64_t j);

struct VideoSettings {
  VideoFormat format = VideoFormat::kWebp;
  int scale = 0;  // 0: 320 x 200 pixel for pixel; N: 320N x 240N, 4:3
  bool loop = false;  // repeat forever; otherwise play once
};

// Writes the records first to first + count - 1 of the reel as an animation
// to file (the file stays open). When standard error is a terminal, a
// progress line there counts the frames done and is cleared at the end.
// False with error set when an encoder fails.
bool WriteVideo(std::FILE* file, const Reel& reel, size_t first, size_t count,
                const VideoSettings& settings, std::string& error);

}  // namespace record
