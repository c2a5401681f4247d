// What a VGA monitor shows of mode 13h, for every front-end that draws it:
// the frame's indices and the DAC as one snapshot, the snapshot's pixels
// through the DAC widened to 8-bit channels, and the 4:3 shape of the
// picture. A VGA monitor showed the 320x200 frame on a 4:3 screen, so each
// pixel is 1.2 times as tall as it is wide: the picture is 320x240 square
// pixels in shape.
//
// The front-ends take a snapshot of the simulated PC at each retrace and
// hand it on; a presenter colourises it through its DAC when it shows it,
// and asks whether it changed since the one it showed last. The frame goes
// with a version, so that a frame that stood still is neither copied nor
// compared again while only the DAC moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace screen {

// The mode-13h frame, laid out as the modules' Picture: 320x200 indices,
// the first 64000 bytes of video memory.
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr int kFrameBytes = kFrameWidth * kFrameHeight;
inline constexpr int kDacEntries = 256;
inline constexpr int kDacBytes = kDacEntries * 3;
inline constexpr int kShapeWidth = 320;
inline constexpr int kShapeHeight = 240;

// Video memory as the monitor reads it in mode 13h: one index a pixel, top
// row first.
using Frame = std::array<uint8_t, kFrameBytes>;
// The DAC as 6-bit levels, entry 0 red first.
using Dac = std::array<uint8_t, kDacBytes>;

// What differs in a snapshot from an earlier one. The frame rarely changes
// once the picture is drawn; the DAC changes at every step of the fades
// and the rotation.
struct Change {
  bool frame = false;
  bool dac = false;
  bool any() const { return frame || dac; }
};

// What the monitor shows at one moment: the frame and the DAC as they
// stood then.
struct Snapshot {
  Frame frame{};
  Dac dac{};
  // Which contents frame holds, where its taker knows: two snapshots of the
  // same version other than 0 hold the same frame, which is then neither
  // copied nor compared between them. 0: not known, the bytes tell.
  uint64_t frame_version = 0;

  // Copies kFrameBytes of video memory, under a version of its own, unique
  // in this process.
  void TakeFrame(const uint8_t* video_memory);
  // Copies kDacBytes of DAC levels.
  void TakeDac(const uint8_t* dac_levels);
  // Becomes now, copying only what differs, and says what differed.
  Change Follow(const Snapshot& now);
};

// What differs in now from before: the frame by the versions when both
// are known (another version counts as a change, whatever its bytes), by
// the bytes otherwise; the DAC by its levels.
Change ChangeSince(const Snapshot& before, const Snapshot& now);

// Whether now is before moved along by one step of the colour cycling (the
// cycled entries one place towards the lower indices, the others as they
// were) and not all one colour over the cycled entries, which any rotation
// would keep.
bool CycledOnce(const Dac& before, const Dac& now);

// A DAC level (6 bits) as an 8-bit channel: 0 -> 0, 63 -> 255, rounded.
constexpr uint8_t Level8(uint8_t level6) { return static_cast<uint8_t>((level6 * 255 + 31) / 63); }

// How a pixel's channels lie in a 32-bit word.
enum class PixelOrder {
  // 0xAARRGGBB: SDL's ARGB8888, libwebp's ARGB, an X server's 24-bit
  // visual (which takes no notice of the top byte).
  kArgb,
  // 0xAABBGGRR: the bytes R, G, B, A in little-endian memory, as a
  // canvas's ImageData holds them.
  kAbgr,
};

// The 256 colours of a DAC (768 6-bit levels, entry 0 red first) as words
// in order, with alpha 255.
void DacColours(const uint8_t* dac, uint32_t* colours, PixelOrder order = PixelOrder::kArgb);

// How pixels are stored. kCached: memory that is read again soon (a
// texture about to be uploaded, a picture about to be encoded). kStreaming:
// memory that another process reads, such as an X server's shared image:
// non-temporal stores pass by the cache lines rather than fetch them back
// first. Rows whose start is not 16-byte aligned are stored as kCached.
enum class Stores { kCached, kStreaming };

// Colourises width x height indices (rows back to back, top row first)
// through colours (256 words, from DacColours) into rows of pixels that
// begin pitch_bytes apart. The one loop by which every front-end turns
// indices into pixels; all stores are done when it returns.
void Colourise(const uint8_t* indices, int width, int height, const uint32_t* colours,
               uint32_t* pixels, size_t pitch_bytes, Stores stores = Stores::kCached);

// Nearest neighbour: output row y of a picture out_height rows tall shows
// the frame row that the middle of y falls in; the same for columns.
constexpr int SourceRow(int y, int out_height) {
  return static_cast<int>((2 * int64_t{y} + 1) * kFrameHeight / (2 * int64_t{out_height}));
}
constexpr int SourceColumn(int x, int out_width) {
  return static_cast<int>((2 * int64_t{x} + 1) * kFrameWidth / (2 * int64_t{out_width}));
}

}  // namespace screen
