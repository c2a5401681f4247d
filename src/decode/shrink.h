// Shrink-on-load: the rows of a picture, as a decoder gives them, averaged
// onto a smaller picture as they come, so that no decoder holds a large
// picture whole.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decode.h"

namespace decode {

// A reduced picture keeps at least this many pixels across and down (twice
// the 320x240 shape of the screen in each direction), and holds at most
// kMaxHeldPixels, whatever the picture's shape.
inline constexpr int kKeepWidth = 640;
inline constexpr int kKeepHeight = 480;
inline constexpr int64_t kMaxHeldPixels = 4'000'000;

// The side of the square of pixels that becomes one pixel for a picture of
// width x height: 1 for a small picture.
int ShrinkFactor(int width, int height);

// The picture reduced by factor, ceil(width / factor) x ceil(height /
// factor) pixels.
int Reduced(int side, int factor);

// Takes the rows of a width x height picture, each once, in order from the
// top (or from the bottom), and averages each square of factor x factor
// pixels into one, colours weighted by their alpha. With a palette, also
// the index at each square's centre.
class Shrinker {
 public:
  Shrinker(int width, int height, int factor, bool indexed, bool bottom_up = false);
  // rgba: width pixels of R,G,B,A; indices: width bytes, with a palette.
  void AddRow(const uint8_t* rgba, const uint8_t* indices = nullptr);
  int rows_added() const { return rows_; }
  // The picture; every row must have come. palette: 768 bytes with indices.
  Decoded Finish(std::vector<uint8_t> palette = {});

 private:
  void FlushBlock();

  int width_, height_, factor_;
  bool indexed_, bottom_up_;
  int out_width_, out_height_;
  int rows_ = 0;
  int rows_in_block_ = 0;
  std::vector<uint64_t> sums_;  // premultiplied R, G, B and A of each block's pixels
  Decoded out_;
};

}  // namespace decode
