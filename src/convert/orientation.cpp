/*
 * Rebuilds a decoded picture's pixel buffers so that the picture stands upright. TurnUpright works
 * out the new size and hands each buffer the picture has to Turned, which walks the output row by
 * row and asks SourceOf which stored pixel belongs at each place. Going from output back to source
 * fills each output pixel exactly once.
 */
#include "convert/orientation.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace convert {
namespace {

// Where the pixel of the upright picture at (x, y) comes from in the
// stored one of width w and height h.
struct Source {
  int x, y;
};
// x and y run over the upright picture, w and h are the stored size. With w = 3, h = 2 and
// orientation 6, upright (0, 0) reads stored (0, 1), the bottom left corner.
Source SourceOf(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
  }
}

template <int kBytes>
std::vector<uint8_t> Turned(const uint8_t* stored, int orientation, int w, int h, int out_w,
                            int out_h) {
  std::vector<uint8_t> out(static_cast<size_t>(out_w) * out_h * kBytes);
  uint8_t* to = out.data();
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x, to += kBytes) {
      const Source s = SourceOf(orientation, x, y, w, h);
      std::memcpy(to, stored + (static_cast<size_t>(s.y) * w + s.x) * kBytes, kBytes);
    }
  }
  return out;
}

}  // namespace

void TurnUpright(decode::Decoded& picture) {
  const int orientation = picture.orientation;
  // Set before the early return, so a value outside 1 to 8 also ends as 1.
  picture.orientation = 1;
  if (orientation < 2 || orientation > 8) return;
  const int w = picture.width, h = picture.height;
  const bool swap = orientation >= 5;
  const int out_w = swap ? h : w, out_h = swap ? w : h;
  if (!picture.rgba.empty()) {
    picture.rgba = Turned<4>(picture.rgba.data(), orientation, w, h, out_w, out_h);
  }
  if (!picture.channel.empty()) {
    picture.channel = Turned<1>(picture.channel.data(), orientation, w, h, out_w, out_h);
  }
  if (picture.indexed) {
    picture.indices = Turned<1>(picture.indices.data(), orientation, w, h, out_w, out_h);
  }
  picture.width = out_w;
  picture.height = out_h;
  if (swap) std::swap(picture.picture_width, picture.picture_height);
}

}  // namespace convert
