// What a VGA monitor shows of mode 13h, for every front-end that draws it:
// the frame's indices through the DAC, widened to 8-bit channels, and the
// 4:3 shape of the picture. A VGA monitor showed the 320x200 frame on a 4:3
// screen, so each pixel is 1.2 times as tall as it is wide: the picture is
// 320x240 square pixels in shape.
#pragma once

#include <cstdint>

namespace screen {

// The mode-13h frame, laid out as the modules' Picture: 320x200 indices,
// the first 64000 bytes of video memory.
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr int kFrameBytes = kFrameWidth * kFrameHeight;
inline constexpr int kDacBytes = 768;
inline constexpr int kShapeWidth = 320;
inline constexpr int kShapeHeight = 240;

// A DAC level (6 bits) as an 8-bit channel: 0 -> 0, 63 -> 255, rounded.
constexpr uint8_t Level8(uint8_t level6) { return static_cast<uint8_t>((level6 * 255 + 31) / 63); }

// The 256 colours of a DAC (768 6-bit levels, entry 0 red first) as
// 0xAARRGGBB words with alpha 255.
void DacColours(const uint8_t* dac, uint32_t* colours);

// Nearest neighbour: output row y of a picture out_height rows tall shows
// the frame row that the middle of y falls in; the same for columns.
constexpr int SourceRow(int y, int out_height) {
  return static_cast<int>((2 * int64_t{y} + 1) * kFrameHeight / (2 * int64_t{out_height}));
}
constexpr int SourceColumn(int x, int out_width) {
  return static_cast<int>((2 * int64_t{x} + 1) * kFrameWidth / (2 * int64_t{out_width}));
}

}  // namespace screen
