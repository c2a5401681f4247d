/*
 * Averages a picture onto a smaller one while its rows arrive, keeping sums for just one row of
 * squares. ShrinkFactor picks the square's side, the constructor sizes the output from it, and
 * AddRow adds up rows until a row of squares is complete, then writes one output row and starts
 * again from zero. Finish needs exactly height_ rows and moves the result out, so a Shrinker
 * serves one picture.
 */
#include "decode/shrink.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace decode {

int ShrinkFactor(int width, int height) {
  // 1920 x 1080 gives min(3, 2) = 2 and so 960 x 540. 20000 x 500 starts at 1 with 10,000,000
  // pixels, over the limit, and goes to 2 for 10000 x 250.
  int factor = std::max(1, std::min(width / kKeepWidth, height / kKeepHeight));
  // A long thin picture keeps its short side and so needs a larger square
  // to stay within what is held.
  while (int64_t{Reduced(width, factor)} * Reduced(height, factor) > kMaxHeldPixels) ++factor;
  return factor;
}

int Reduced(int side, int factor) { return (side + factor - 1) / factor; }

Shrinker::Shrinker(int width, int height, int factor, bool indexed, bool bottom_up)
    : width_(width),
      height_(height),
      factor_(factor),
      indexed_(indexed),
      bottom_up_(bottom_up),
      out_width_(Reduced(width, factor)),
      out_height_(Reduced(height, factor)) {
  out_.width = out_width_;
  out_.height = out_height_;
  out_.picture_width = width;
  out_.picture_height = height;
  out_.rgba.assign(static_cast<size_t>(out_width_) * out_height_ * 4, 0);
  if (indexed) out_.indices.assign(static_cast<size_t>(out_width_) * out_height_, 0);
  if (factor > 1) sums_.assign(static_cast<size_t>(out_width_) * 4, 0);
}

void Shrinker::AddRow(const uint8_t* rgba, const uint8_t* indices) {
  if (rows_ >= height_) throw std::logic_error("more rows than the picture has");
  // From the bottom, a short row of squares comes first: with 5 rows and factor 2, the first row
  // has y = 4 and makes up output row 2 alone.
  const int y = bottom_up_ ? height_ - 1 - rows_ : rows_;
  ++rows_;
  const int out_y = y / factor_;
  if (factor_ == 1) {
    std::memcpy(&out_.rgba[static_cast<size_t>(out_y) * width_ * 4], rgba,
                static_cast<size_t>(width_) * 4);
    if (indexed_) {
      std::memcpy(&out_.indices[static_cast<size_t>(out_y) * width_], indices,
                  static_cast<size_t>(width_));
    }
    return;
  }
  // The square's centre row gives the indices (the last row of a short
  // square at the picture's end).
  const int block_rows = std::min(factor_, height_ - out_y * factor_);
  if (indexed_ && y - out_y * factor_ == block_rows / 2) {
    uint8_t* out = &out_.indices[static_cast<size_t>(out_y) * out_width_];
    for (int x = 0; x < out_width_; ++x) {
      // With width 5 and factor 4, the second square's centre would be 6 and is held to pixel 4.
      out[x] = indices[std::min(x * factor_ + factor_ / 2, width_ - 1)];
    }
  }
  // A square's part of one row: at most 65535 / 480 pixels of 255 * 255
  // each, which 32 bits hold.
  for (int out_x = 0, x = 0; out_x < out_width_; ++out_x) {
    const int end = std::min(x + factor_, width_);
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    for (const uint8_t* p = rgba + 4 * x; x < end; ++x, p += 4) {
      red += uint32_t{p[0]} * p[3];
      green += uint32_t{p[1]} * p[3];
      blue += uint32_t{p[2]} * p[3];
      alpha += p[3];
    }
    uint64_t* s = &sums_[static_cast<size_t>(out_x) * 4];
    s[0] += red;
    s[1] += green;
    s[2] += blue;
    s[3] += alpha;
  }
  if (++rows_in_block_ == block_rows) {
    uint8_t* out = &out_.rgba[static_cast<size_t>(out_y) * out_width_ * 4];
    for (int x = 0; x < out_width_; ++x) {
      const uint64_t* s = &sums_[static_cast<size_t>(x) * 4];
      const uint64_t count = uint64_t(std::min(factor_, width_ - x * factor_)) * block_rows;
      // Dividing by the alpha sum undoes the weighting, and adding half the divisor rounds. One
      // opaque pixel of red 200 among three transparent ones gives 51000 / 255 = 200 with alpha
      // 64. Where the alpha sum is 0, the colours stay 0.
      if (s[3] > 0) {
        for (int c = 0; c < 3; ++c) out[4 * x + c] = static_cast<uint8_t>((s[c] + s[3] / 2) / s[3]);
      }
      out[4 * x + 3] = static_cast<uint8_t>((s[3] + count / 2) / count);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rows_in_block_ = 0;
  }
}

Decoded Shrinker::Finish(std::vector<uint8_t> palette) {
  if (rows_ != height_) throw std::logic_error("a picture finished before its last row");
  if (indexed_) {
    out_.indexed = true;
    out_.palette = std::move(palette);
    out_.palette.resize(768, 0);
  }
  return std::move(out_);
}

}  // namespace decode
