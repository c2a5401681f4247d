// The converter's core on pictures made here: every result goes through the
// program's own LoadPcx on the simulated PC, and the test looks at the
// picture that the show would put on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <regex>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/resize.h"
#include "support/pcx_loader.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kW = 320;
constexpr int kH = 200;

struct Rgba {
  int width = 0, height = 0;
  Bytes pixels;
  Rgba(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4, 255) {}
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  void Grey(int x, int y, uint8_t v) { Set(x, y, v, v, v); }
};

// A photo-like picture: smooth light from one corner, a few soft shapes,
// and sensor noise on every channel.
Rgba NoisyPhoto(int w, int h, int noise) {
  Rgba img(w, h);
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double light = 60.0 + 120.0 * x / w + 40.0 * y / h;
      const double dx = x - w * 0.6, dy = y - h * 0.4;
      const double disc = dx * dx + dy * dy < double(h) * h / 16 ? 50.0 : 0.0;
      auto channel = [&](double base) {
        return static_cast<uint8_t>(std::clamp(base + disc + jitter(rng), 0.0, 255.0));
      };
      img.Set(x, y, channel(light), channel(light * 0.9), channel(light * 0.7));
    }
  }
  return img;
}

pcxtest::Outcome Load(const Bytes& file) {
  pcxtest::Loader loader;
  loader.PutPicture(file);
  return loader.Load();
}

// The picture as the show loads it; fails the test unless it loads.
Bytes Shown(const convert::Converted& c) {
  const pcxtest::Outcome out = Load(c.pcx);
  EXPECT_EQ(out.result, 0) << out.output;
  EXPECT_LE(c.pcx.size(), 64897u);
  return out.image;
}

uint8_t At(const Bytes& frame, int x, int y) { return frame[y * kW + x]; }

// The rows (or columns) of the frame that hold anything but index 0.
struct Extent {
  int first_row = kH, last_row = -1, first_column = kW, last_column = -1;
};
Extent PictureExtent(const Bytes& frame) {
  Extent e;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (At(frame, x, y) == 0) continue;
      e.first_row = std::min(e.first_row, y);
      e.last_row = std::max(e.last_row, y);
      e.first_column = std::min(e.first_column, x);
      e.last_column = std::max(e.last_column, x);
    }
  }
  return e;
}

TEST(ConvertCore, NoisyPhotoComesOutAsAFileThatLoads) {
  const Rgba photo = NoisyPhoto(640, 480, 40);
  const convert::Converted c = convert::FromRgba(photo.pixels.data(), 640, 480,
                                                 convert::Fit::kInside);
  const Bytes shown = Shown(c);
  EXPECT_NE(c.note.find("detail reduced"), std::string::npos) << c.note;
  EXPECT_EQ(std::count(c.note.begin(), c.note.end(), '\n'), 0);
  // Still the picture: brighter to the right, the disc brighter than its
  // surroundings.
  int left = 0, right = 0;
  for (int y = 0; y < kH; ++y) left += At(shown, 10, y), right += At(shown, 300, y);
  EXPECT_GT(right, left + 60 * kH);
  EXPECT_GT(At(shown, 192, 80), At(shown, 192, 160));
}

// Each pixel of a picture that fits is the brightness index of its source
// pixel; after a reduction none moves by more than the levels that the
// note names.
TEST(ConvertCore, ReductionKeepsEveryPixelWithinTheLevelsItNames) {
  struct Case {
    const char* name;
    int noise;
    bool reduced;
  };
  for (const Case& k : {Case{"smooth", 0, false}, Case{"noisy", 30, true},
                        Case{"pure noise", 255, true}}) {
    SCOPED_TRACE(k.name);
    const Rgba img = NoisyPhoto(kW, kH, k.noise);
    const convert::Converted c =
        convert::FromRgba(img.pixels.data(), kW, kH, convert::Fit::kInside);
    const Bytes shown = Shown(c);
    int tolerance = 0;
    std::smatch m;
    if (std::regex_search(c.note, m, std::regex("within ([0-9]+) level"))) {
      tolerance = std::stoi(m[1]);
    }
    EXPECT_EQ(!c.note.empty(), k.reduced) << c.note;
    EXPECT_EQ(tolerance > 0, k.reduced) << c.note;
    int worst = 0;
    for (int i = 0; i < kW * kH; ++i) {
      const uint8_t* p = &img.pixels[4 * i];
      const int want = convert::BrightnessIndex(p[0], p[1], p[2], p[3]);
      worst = std::max(worst, std::abs(shown[i] - want));
    }
    EXPECT_LE(worst, tolerance);
  }
}

TEST(ConvertCore, BrightnessMapsOntoIndicesOneTo255) {
  struct Case {
    uint8_t r, g, b, a;
    int index;
  };
  for (const Case& k : {Case{0, 0, 0, 255, 1}, Case{255, 255, 255, 255, 255},
                        Case{255, 255, 255, 0, 1}, Case{128, 128, 128, 255, 128},
                        Case{255, 255, 255, 128, 128}, Case{255, 0, 0, 255, 77},
                        Case{0, 255, 0, 255, 150}, Case{0, 0, 255, 255, 30}}) {
    EXPECT_EQ(convert::BrightnessIndex(k.r, k.g, k.b, k.a), k.index)
        << int(k.r) << "," << int(k.g) << "," << int(k.b) << " alpha " << int(k.a);
  }
}

// Where pictures of each shape land, with their bands of index 0.
TEST(ConvertCore, ShapeOnTheFourByThreeScreen) {
  struct Case {
    const char* name;
    int width, height;
    convert::Fit fit;
    int first_row, last_row, first_column, last_column;
  };
  const Case cases[] = {
      {"4:3 fills", 640, 480, convert::Fit::kInside, 0, 199, 0, 319},
      {"4:3 small fills", 4, 3, convert::Fit::kInside, 0, 199, 0, 319},
      // 800x400 in square pixels is 320x160 of the 320x240 shape: 133 rows.
      {"2:1 centred", 800, 400, convert::Fit::kInside, 33, 165, 0, 319},
      // 1:2 is 120x240 of the shape: 120 columns in the middle.
      {"1:2 centred", 300, 600, convert::Fit::kInside, 0, 199, 100, 219},
      // 5:4 is 300x240 of the shape, 16:9 is 320x180: 150 rows.
      {"5:4 centred", 1280, 1024, convert::Fit::kInside, 0, 199, 10, 309},
      {"16:9 centred", 1920, 1080, convert::Fit::kInside, 25, 174, 0, 319},
      {"a mode-13h screen kept", 320, 200, convert::Fit::kInside, 0, 199, 0, 319},
      {"2:1 filled", 800, 400, convert::Fit::kFill, 0, 199, 0, 319},
      {"1:2 filled", 300, 600, convert::Fit::kFill, 0, 199, 0, 319},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rgba white(k.width, k.height);
    const Bytes shown = Shown(convert::FromRgba(white.pixels.data(), k.width, k.height, k.fit));
    const Extent e = PictureExtent(shown);
    EXPECT_EQ(e.first_row, k.first_row);
    EXPECT_EQ(e.last_row, k.last_row);
    EXPECT_EQ(e.first_column, k.first_column);
    EXPECT_EQ(e.last_column, k.last_column);
    for (int y = e.first_row; y <= e.last_row; ++y) {
      for (int x = e.first_column; x <= e.last_column; ++x) ASSERT_EQ(At(shown, x, y), 255);
    }
  }
}

// --fill crops the middle 4:3 of a wide picture: bright stripes outside it
// do not reach the screen, and the dark middle fills it edge to edge.
TEST(ConvertCore, FillCropsTheMiddle) {
  Rgba wide(800, 400);  // the 4:3 middle is columns 133 to 666
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 800; ++x) wide.Grey(x, y, x < 120 || x >= 680 ? 255 : 0);
  }
  const Bytes shown =
      Shown(convert::FromRgba(wide.pixels.data(), 800, 400, convert::Fit::kFill));
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint8_t v) { return v == 1; }));
  const Bytes inside =
      Shown(convert::FromRgba(wide.pixels.data(), 800, 400, convert::Fit::kInside));
  EXPECT_EQ(At(inside, 0, 100), 255);
  EXPECT_EQ(At(inside, 319, 100), 255);
}

// Shrinking averages the area: a one-pixel checkerboard becomes mid-grey,
// where picking pixels would give black and white.
TEST(ConvertCore, ShrinkingAveragesTheArea) {
  Rgba board(640, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) board.Grey(x, y, (x + y) % 2 ? 255 : 0);
  }
  const Bytes shown =
      Shown(convert::FromRgba(board.pixels.data(), 640, 480, convert::Fit::kInside));
  const auto [lo, hi] = std::minmax_element(shown.begin(), shown.end());
  EXPECT_GE(*lo, 126);
  EXPECT_LE(*hi, 130);
}

// The box filter: each output pixel is the mean of the source it covers,
// each source pixel weighted by the part of it inside, rounded half up.
TEST(ConvertCore, AverageAreaWeighsEachPixelByThePartCovered) {
  struct Case {
    const char* what;
    Bytes source;
    int width, height;
    double x0, y0, x1, y1;
    int out_width, out_height;
    Bytes expected;
  };
  const Case cases[] = {
      {"two into one, half way", {0, 255}, 2, 1, 0, 0, 2, 1, 1, 1, {128}},
      {"three into two: halves of the middle", {0, 90, 180}, 3, 1, 0, 0, 3, 1, 2, 1, {30, 150}},
      {"enlarged twice: blocks", {10, 200}, 2, 1, 0, 0, 2, 1, 4, 1, {10, 10, 200, 200}},
      {"enlarged by 3/2: the middle straddles", {10, 200}, 2, 1, 0, 0, 2, 1, 3, 1, {10, 105, 200}},
      {"a region with half pixels at its ends", {0, 100, 200, 40}, 4, 1, 0.5, 0, 2.5, 1, 1, 1, {100}},
      {"down and across", {0, 255, 255, 0}, 2, 2, 0, 0, 2, 2, 1, 1, {128}},
      {"one pixel over many", {77}, 1, 1, 0, 0, 1, 1, 3, 2, {77, 77, 77, 77, 77, 77}},
  };
  for (const Case& c : cases) {
    Bytes out(size_t(c.out_width) * c.out_height);
    convert::AverageArea(c.source.data(), c.width, c.height, c.x0, c.y0, c.x1, c.y1, out.data(),
                         c.out_width, c.out_height);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// The sums are exact: a source one level brighter everywhere comes out one
// level brighter everywhere, shrunk or enlarged by any ratio, so that two
// decodings a level apart stay a level apart on the screen.
TEST(ConvertCore, AverageAreaOfABrighterSourceIsOneLevelBrighter) {
  std::mt19937 random(7);
  struct Size {
    int width, height, out_width, out_height;
  };
  for (const Size& s : {Size{1000, 750, 320, 200}, Size{64, 48, 320, 200}, Size{333, 251, 320, 200},
                        Size{48, 64, 150, 200}, Size{7, 5, 320, 200}}) {
    Bytes dark(size_t(s.width) * s.height);
    for (uint8_t& v : dark) v = static_cast<uint8_t>(random() % 255);
    Bytes bright = dark;
    for (uint8_t& v : bright) ++v;
    // The whole picture, where halves meet exactly, and a cropped part.
    for (const double inset : {0.0, 0.3}) {
      Bytes a(size_t(s.out_width) * s.out_height), b(a.size());
      convert::AverageArea(dark.data(), s.width, s.height, inset, inset, s.width - inset,
                           s.height, a.data(), s.out_width, s.out_height);
      convert::AverageArea(bright.data(), s.width, s.height, inset, inset, s.width - inset,
                           s.height, b.data(), s.out_width, s.out_height);
      int off = 0;
      for (size_t i = 0; i < a.size(); ++i) off += b[i] != a[i] + 1;
      EXPECT_EQ(off, 0) << s.width << "x" << s.height << " onto " << s.out_width << "x"
                        << s.out_height << ", inset " << inset;
    }
  }
}

// The brightness alone makes the same file as the RGBA it comes from,
// alpha and all, shrunk, enlarged or cropped. Brightness is BT.601's luma
// of the coded colour, darkened by alpha: white, black, red, half-clear red.
TEST(ConvertCore, BrightnessMakesTheSameFileAsRgba) {
  const uint8_t four[] = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 128};
  EXPECT_EQ(convert::Brightness(four, 4), (Bytes{255, 0, 76, 38}));
  std::mt19937 random(3);
  struct Size {
    int width, height;
    convert::Fit fit;
  };
  for (const Size& s : {Size{1000, 750, convert::Fit::kInside}, Size{57, 91, convert::Fit::kFill},
                        Size{320, 200, convert::Fit::kInside}}) {
    Rgba img(s.width, s.height);
    for (uint8_t& v : img.pixels) v = static_cast<uint8_t>(random());
    const Bytes brightness = convert::Brightness(img.pixels.data(), img.pixels.size() / 4);
    ASSERT_EQ(brightness.size(), size_t(s.width) * s.height);
    EXPECT_EQ(convert::FromBrightness(brightness.data(), s.width, s.height, s.fit).pcx,
              convert::FromRgba(img.pixels.data(), s.width, s.height, s.fit).pcx)
        << s.width << "x" << s.height;
  }
}

TEST(ConvertCore, PaletteIsTheGradientWidenedToEightBits) {
  const Rgba img(4, 3);
  const convert::Converted c = convert::FromRgba(img.pixels.data(), 4, 3, convert::Fit::kInside);
  ASSERT_GE(c.pcx.size(), 769u);
  const Bytes palette(c.pcx.end() - 768, c.pcx.end());
  struct Case {
    int index;
    uint8_t r, g, b;
  };
  // Entry i: red i, green i/2, blue i/4, low 6 bits, 6-bit level v as
  // (v * 255 + 31) / 63.
  for (const Case& k : {Case{0, 0, 0, 0}, Case{1, 4, 0, 0}, Case{63, 255, 125, 61},
                        Case{64, 0, 130, 65}, Case{200, 32, 146, 202},
                        Case{255, 255, 255, 255}}) {
    EXPECT_EQ(palette[3 * k.index], k.r) << k.index;
    EXPECT_EQ(palette[3 * k.index + 1], k.g) << k.index;
    EXPECT_EQ(palette[3 * k.index + 2], k.b) << k.index;
  }
  EXPECT_EQ(c.pcx[c.pcx.size() - 769], 12);
}

// An indexed picture keeps its indices and its palette; one that cannot
// fit as it is still comes out as a file that loads.
TEST(ConvertCore, IndexedPictureKeepsItsIndices) {
  Bytes palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
  struct Case {
    const char* name;
    Bytes indices;
    bool reduced;
  };
  std::mt19937 rng(3);
  Bytes escaped(kW * kH);  // every pixel needs an escape: 128000 bytes
  for (uint8_t& v : escaped) v = static_cast<uint8_t>(192 + rng() % 64);
  const Case cases[] = {
      {"tunnel", fixture::PatternPixels(fixture::Pattern::kTunnel), false},
      {"runs of every value", [] {
         Bytes b(kW * kH);
         for (int i = 0; i < kW * kH; ++i) b[i] = static_cast<uint8_t>(i / 4);
         return b;
       }(), false},
      {"escaped noise", escaped, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const convert::Converted c =
        convert::FromIndexed(k.indices.data(), kW, kH, palette.data(), convert::Fit::kInside);
    const Bytes shown = Shown(c);
    EXPECT_EQ(!c.note.empty(), k.reduced) << c.note;
    if (!k.reduced) {
      EXPECT_EQ(shown, k.indices);
    }
    EXPECT_EQ(Bytes(c.pcx.end() - 768, c.pcx.end()), palette);
  }
}

// A smaller indexed picture is enlarged by picking pixels: no index that
// the picture lacks appears, and the 4:3 one fills the screen.
TEST(ConvertCore, IndexedPictureEnlargedPixelForPixel) {
  Bytes small(8 * 6);
  for (int i = 0; i < 48; ++i) small[i] = static_cast<uint8_t>(200 + i);
  Bytes palette(768, 9);
  const Bytes shown = Shown(convert::FromIndexed(small.data(), 8, 6, palette.data(),
                                                 convert::Fit::kInside));
  EXPECT_EQ(At(shown, 0, 0), 200);
  EXPECT_EQ(At(shown, 319, 199), 247);
  EXPECT_EQ(At(shown, 40, 34), 200 + 1 * 8 + 1);
  for (uint8_t v : shown) ASSERT_TRUE(v >= 200 && v < 248) << int(v);
}

TEST(ConvertCore, APictureWithoutPixelsIsRefused) {
  const uint8_t pixel[4] = {1, 2, 3, 255};
  const uint8_t palette[768] = {};
  for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 5}}) {
    EXPECT_THROW(convert::FromRgba(pixel, w, h, convert::Fit::kInside), std::invalid_argument);
    EXPECT_THROW(convert::FromIndexed(pixel, w, h, palette, convert::Fit::kFill),
                 std::invalid_argument);
  }
  EXPECT_THROW(convert::FromRgba(nullptr, 1, 1, convert::Fit::kInside), std::invalid_argument);
  EXPECT_EQ(Shown(convert::FromRgba(pixel, 1, 1, convert::Fit::kInside)).size(), 64000u);
}

}  // namespace
