#include "convert/resize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace convert {
namespace {

// Positions along an axis in 1/kGrid of a source pixel: the coverage of
// each source pixel is a whole number, so that the sums are exact and a
// source brighter by one level everywhere gives an output brighter by one
// level, with the same rounding. An output pixel's sum is at most 255 *
// kGrid^2 * the source pixels it covers, which 64 bits hold for any
// picture of up to 2^32 pixels.
constexpr int64_t kGrid = int64_t{1} << 12;

// Along one axis, the source pixels that an output pixel covers: from
// first, count of them, their weights from weights[at] on, which add up
// to length.
struct Span {
  int first, count;
  size_t at;
  uint64_t length;
};

struct Cover {
  std::vector<Span> spans;
  std::vector<uint32_t> weights;  // the part of each source pixel inside
};

// Output pixel k of out covers [from + k * step, from + (k + 1) * step) of
// n source pixels, step = (to - from) / out; neighbours share their edge.
Cover CoverOf(int n, double from, double to, int out) {
  const int64_t end = int64_t{n} * kGrid;
  const auto edge = [&](int k) {
    const double at = from + (to - from) * k / out;
    return std::clamp(static_cast<int64_t>(std::llround(at * kGrid)), int64_t{0}, end);
  };
  Cover c;
  c.spans.reserve(static_cast<size_t>(out));
  int64_t a = edge(0);
  for (int k = 0; k < out; ++k) {
    int64_t b = edge(k + 1);
    // Narrower than the grid (a region of a pixel or so spread over many):
    // the one grid step at a stands for it, and no area is 0.
    if (b <= a) b = std::min(a + 1, end), a = b - 1;
    const int first = static_cast<int>(a / kGrid);
    const int last = static_cast<int>((b - 1) / kGrid);
    c.spans.push_back({first, last - first + 1, c.weights.size(), static_cast<uint64_t>(b - a)});
    for (int i = first; i <= last; ++i) {
      const int64_t inside = std::min(b, (i + 1) * kGrid) - std::max(a, i * kGrid);
      c.weights.push_back(static_cast<uint32_t>(inside));
    }
    a = b;
  }
  return c;
}

}  // namespace

void AverageArea(const uint8_t* source, int width, int height, double x0, double y0,
                 double x1, double y1, uint8_t* out, int out_width, int out_height) {
  const Cover across = CoverOf(width, x0, x1, out_width);
  const Cover down = CoverOf(height, y0, y1, out_height);
  std::vector<uint64_t> sums(static_cast<size_t>(out_width));
  for (int oy = 0; oy < out_height; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    const Span& rows = down.spans[static_cast<size_t>(oy)];
    for (int j = 0; j < rows.count; ++j) {
      const uint8_t* row = source + static_cast<size_t>(rows.first + j) * width;
      const uint64_t wy = down.weights[rows.at + static_cast<size_t>(j)];
      for (int ox = 0; ox < out_width; ++ox) {
        const Span& columns = across.spans[static_cast<size_t>(ox)];
        const uint32_t* wx = &across.weights[columns.at];
        const uint8_t* p = row + columns.first;
        uint64_t sum = 0;
        for (int i = 0; i < columns.count; ++i) sum += uint64_t{wx[i]} * p[i];
        sums[static_cast<size_t>(ox)] += wy * sum;
      }
    }
    uint8_t* line = out + static_cast<size_t>(oy) * out_width;
    for (int ox = 0; ox < out_width; ++ox) {
      const uint64_t area = across.spans[static_cast<size_t>(ox)].length * rows.length;
      line[ox] = static_cast<uint8_t>((sums[static_cast<size_t>(ox)] + area / 2) / area);
    }
  }
}

}  // namespace convert
