#include "convert/convert.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "convert/pcx_file.h"
#include "convert/resize.h"
#include "pcx/pcx.h"
#include "screen/screen.h"
#include "show/show.h"

namespace convert {
namespace {

constexpr int kWidth = screen::kFrameWidth;
constexpr int kHeight = screen::kFrameHeight;
constexpr int kFrameBytes = screen::kFrameBytes;
// A VGA monitor shows the 320x200 frame 4:3, as 320x240 square pixels.
constexpr int kShapeWidth = screen::kShapeWidth;
constexpr int kShapeHeight = screen::kShapeHeight;

using Frame = std::vector<uint8_t>;

// The source rectangle, in source pixels, that lands on the placement.
struct Region {
  double x0, y0, x1, y1;
};

// Wider than the 4:3 screen, compared in square pixels.
bool WiderThanScreen(int width, int height) {
  return int64_t{width} * kShapeHeight > int64_t{height} * kShapeWidth;
}

bool IsModeFrame(int width, int height) { return width == kWidth && height == kHeight; }

Placement Place(int width, int height, Fit fit) {
  if (fit == Fit::kFill || IsModeFrame(width, height)) return {0, 0, kWidth, kHeight};
  return PlaceInside(width, height);
}

// Inside: the whole picture. Fill: the middle part of the picture in the
// screen's 4:3 shape.
Region SourceRegion(int width, int height, Fit fit) {
  Region r{0, 0, static_cast<double>(width), static_cast<double>(height)};
  if (fit == Fit::kInside || IsModeFrame(width, height)) return r;
  if (WiderThanScreen(width, height)) {
    const double kept = static_cast<double>(height) * kShapeWidth / kShapeHeight;
    r.x0 = (width - kept) / 2;
    r.x1 = r.x0 + kept;
  } else {
    const double kept = static_cast<double>(width) * kShapeHeight / kShapeWidth;
    r.y0 = (height - kept) / 2;
    r.y1 = r.y0 + kept;
  }
  return r;
}

// Luma of coded R, G, B (ITU-R BT.601 weights), darkened by alpha as if
// composited on black, 0 to 255.
uint8_t Luma(const uint8_t* p) {
  const uint32_t y = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u;
  return static_cast<uint8_t>((y * p[3] + 127u) / 255u);
}

// Luma 0 to 255 spread evenly over the cycled entries, rounded.
uint8_t IndexOfLuma(uint8_t luma) {
  constexpr int kSpan = LastCycled - FirstCycled;
  return static_cast<uint8_t>(FirstCycled + (luma * kSpan + 127) / 255);
}

// Each run of neighbouring pixels in a row whose indices lie within 2 *
// tolerance of each other becomes one run of their middle index, so no
// pixel moves by more than tolerance. Only the placement's pixels take
// part; the bands stay 0. The runs are found greedily from the left, which
// gives the fewest runs for a tolerance.
Frame MergeLevels(const Frame& frame, const Placement& p, int tolerance) {
  Frame out = frame;
  for (int y = p.y; y < p.y + p.height; ++y) {
    uint8_t* row = out.data() + y * kWidth;
    int x = p.x;
    const int end = p.x + p.width;
    while (x < end) {
      int lo = row[x], hi = row[x];
      int n = 1;
      while (x + n < end) {
        const int v = row[x + n];
        if (std::max(hi, v) - std::min(lo, v) > 2 * tolerance) break;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ++n;
      }
      std::fill(row + x, row + x + n, static_cast<uint8_t>((lo + hi + 1) / 2));
      x += n;
    }
  }
  return out;
}

// Every group of width columns of the placement takes the index of its
// first column.
Frame WidenColumns(const Frame& frame, const Placement& p, int width) {
  Frame out = frame;
  for (int y = p.y; y < p.y + p.height; ++y) {
    uint8_t* row = out.data() + y * kWidth;
    for (int x = p.x; x < p.x + p.width; ++x) row[x] = row[p.x + (x - p.x) / width * width];
  }
  return out;
}

// The first step from 0 up whose frame makes a file that the show loads;
// reduce(frame, step) gives the frame of a step. The last step must make
// every row one or a few runs, which always fits.
template <typename Reduce>
Converted FitToLoader(const Frame& frame, const uint8_t* palette, int last_step, Reduce&& reduce,
                      int& step) {
  for (step = 0; step <= last_step; ++step) {
    const Frame reduced = step == 0 ? frame : reduce(frame, step);
    Converted c;
    c.pcx = EncodePcx(reduced.data(), palette);
    // The rows are what the file holds besides header, marker and palette;
    // more of them than the loader takes need no trial load.
    if (c.pcx.size() - PcxFixedSize > kMaxCompressed) continue;
    if (LoadsAsFrame(c.pcx, reduced.data())) return c;
  }
  throw std::runtime_error("the show's loader refuses every reduction of the picture");
}

// The placement's source pixels, picked by nearest neighbour.
Frame PickNearest(const uint8_t* indices, int width, int height, const Placement& p,
                  const Region& r) {
  Frame frame(kFrameBytes, 0);
  for (int y = 0; y < p.height; ++y) {
    const double sy = r.y0 + (y + 0.5) * (r.y1 - r.y0) / p.height;
    const int row = std::clamp(static_cast<int>(sy), 0, height - 1);
    for (int x = 0; x < p.width; ++x) {
      const double sx = r.x0 + (x + 0.5) * (r.x1 - r.x0) / p.width;
      const int column = std::clamp(static_cast<int>(sx), 0, width - 1);
      frame[(p.y + y) * kWidth + p.x + x] = indices[int64_t{row} * width + column];
    }
  }
  return frame;
}

void RequirePixels(const uint8_t* pixels, int width, int height) {
  if (pixels == nullptr || width < 1 || height < 1) {
    throw std::invalid_argument("a picture needs pixels: " + std::to_string(width) + "x" +
                                std::to_string(height));
  }
}

// The picture's own size: the pixels' unless a reduction's is given.
OriginalSize SizeOf(int width, int height, OriginalSize picture) {
  if (picture.width < 1 || picture.height < 1) return {width, height};
  return picture;
}

// Where the pixels land and which of them do, for a picture of this size:
// the placement on the frame by the picture's shape, the source region in
// the pixels' own coordinates.
struct Mapping {
  Placement placement;
  Region region;
};

Mapping MapOnto(int width, int height, OriginalSize size, Fit fit) {
  Mapping m{Place(size.width, size.height, fit), SourceRegion(size.width, size.height, fit)};
  if (size.width != width || size.height != height) {
    const double sx = static_cast<double>(width) / size.width;
    const double sy = static_cast<double>(height) / size.height;
    m.region = {m.region.x0 * sx, m.region.y0 * sy, m.region.x1 * sx, m.region.y1 * sy};
  }
  return m;
}

// Worst case: a row of 320 different indices that all need an escape byte.
// Brightness indices span LastCycled - FirstCycled: at half of it (127 for
// 1 to 255) every row is one run.
constexpr int kLastTolerance = (LastCycled - FirstCycled + 1) / 2;
constexpr int kLastColumnWidth = kWidth;

}  // namespace

Placement PlaceInside(int width, int height) {
  if (IsModeFrame(width, height)) return {0, 0, kWidth, kHeight};
  int w = kWidth, h = kHeight;
  if (WiderThanScreen(width, height)) {
    // Shape rows: 320 * height / width; frame rows: 200/240 of those.
    h = static_cast<int>(std::lround(double{kWidth} * height / width * kHeight / kShapeHeight));
  } else {
    w = static_cast<int>(std::lround(double{kShapeHeight} * width / height));
  }
  w = std::clamp(w, 1, kWidth);
  h = std::clamp(h, 1, kHeight);
  return {(kWidth - w) / 2, (kHeight - h) / 2, w, h};
}

uint8_t BrightnessIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  const uint8_t p[4] = {red, green, blue, alpha};
  return IndexOfLuma(Luma(p));
}

std::vector<uint8_t> GradientPalette() {
  Palette gradient;
  BuildGradient(gradient);
  // The DAC keeps the low 6 bits of each byte.
  const auto shown = [](uint8_t byte) { return screen::Level8(byte & 63); };
  std::vector<uint8_t> palette(screen::kDacBytes);
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = gradient.Entries[i];
    palette[3 * i] = shown(e.Red);
    palette[3 * i + 1] = shown(e.Green);
    palette[3 * i + 2] = shown(e.Blue);
  }
  return palette;
}

std::vector<uint8_t> Brightness(const uint8_t* rgba, size_t pixels) {
  std::vector<uint8_t> luma(pixels);
  for (size_t i = 0; i < pixels; ++i) luma[i] = Luma(rgba + 4 * i);
  return luma;
}

Converted FromRgba(const uint8_t* rgba, int width, int height, Fit fit, OriginalSize picture) {
  RequirePixels(rgba, width, height);
  return FromBrightness(Brightness(rgba, static_cast<size_t>(width) * height).data(), width,
                        height, fit, picture);
}

Converted FromBrightness(const uint8_t* brightness, int width, int height, Fit fit,
                         OriginalSize picture) {
  RequirePixels(brightness, width, height);
  const Mapping m = MapOnto(width, height, SizeOf(width, height, picture), fit);
  const Placement& p = m.placement;
  const Region& r = m.region;
  std::vector<uint8_t> placed(static_cast<size_t>(p.width) * p.height);
  AverageArea(brightness, width, height, r.x0, r.y0, r.x1, r.y1, placed.data(), p.width,
              p.height);
  Frame frame(kFrameBytes, 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      frame[(p.y + y) * kWidth + p.x + x] = IndexOfLuma(placed[y * p.width + x]);
    }
  }
  int tolerance = 0;
  Converted c = FitToLoader(
      frame, GradientPalette().data(), kLastTolerance,
      [&](const Frame& f, int t) { return MergeLevels(f, p, t); }, tolerance);
  if (tolerance > 0) {
    c.note = "detail reduced to fit the show's 64000 bytes of compressed rows: neighbouring "
             "pixels within " + std::to_string(tolerance) + (tolerance == 1 ? " level" : " levels") + " share one";
  }
  return c;
}

Converted FromIndexed(const uint8_t* indices, int width, int height, const uint8_t* palette,
                      Fit fit, OriginalSize picture) {
  RequirePixels(indices, width, height);
  if (palette == nullptr) throw std::invalid_argument("no palette");
  const Mapping m = MapOnto(width, height, SizeOf(width, height, picture), fit);
  const Placement& p = m.placement;
  const Frame frame = PickNearest(indices, width, height, p, m.region);
  // Step s gives every s + 1 columns one index.
  int step = 0;
  Converted c = FitToLoader(
      frame, palette, kLastColumnWidth - 1,
      [&](const Frame& f, int s) { return WidenColumns(f, p, s + 1); }, step);
  if (step > 0) {
    c.note = "detail reduced to fit the show's 64000 bytes of compressed rows: every " +
             std::to_string(step + 1) + " columns share one index";
  }
  return c;
}

}  // namespace convert
