// Where the frame goes in the window: the window's first size, the 4:3
// picture and the black bars around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/view.h"

namespace desktop {
namespace {

TEST(View, DefaultSizeIsTheLargestWholeMultipleThatFits) {
  struct {
    Size usable, expected;
  } cases[] = {
      {{1280, 1024}, {960, 720}},  {{1920, 1080}, {1280, 960}}, {{1920, 1200}, {1280, 960}},
      {{800, 600}, {640, 480}},    {{3840, 2160}, {2560, 1920}}, {{320, 200}, {320, 240}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultWindowSize(c.usable), c.expected) << c.usable.w << "x" << c.usable.h;
  }
}

TEST(View, PictureKeepsFourToThreeWithBars) {
  struct {
    Size output;
    Rect expected;
  } cases[] = {
      {{960, 720}, {0, 0, 960, 720}},      // exactly 4:3
      {{1000, 600}, {100, 0, 800, 600}},   // wider: bars at the sides
      {{640, 600}, {0, 60, 640, 480}},     // taller: bars above and below
      {{321, 240}, {0, 0, 320, 240}},      // one spare column, no room for a bar
      {{1, 1}, {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureRect(c.output), c.expected) << c.output.w << "x" << c.output.h;
  }
}

// Bars and picture together cover every pixel of the output once: for the
// picture's own place in a window, and for one with room on every side.
TEST(View, BarsAndPictureTileTheOutput) {
  struct {
    Size output;
    Rect picture;
  } cases[] = {
      {{960, 720}, PictureRect({960, 720})},   {{1000, 600}, PictureRect({1000, 600})},
      {{640, 600}, PictureRect({640, 600})},   {{321, 240}, PictureRect({321, 240})},
      {{1, 1}, PictureRect({1, 1})},           {{10, 8}, {2, 3, 5, 4}},
  };
  for (const auto& c : cases) {
    const Size output = c.output;
    SCOPED_TRACE(std::to_string(output.w) + "x" + std::to_string(output.h));
    std::vector<int> covered(static_cast<size_t>(output.w) * output.h, 0);
    auto cover = [&](const Rect& r) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
          ASSERT_TRUE(x >= 0 && x < output.w && y >= 0 && y < output.h) << x << "," << y;
          ++covered[static_cast<size_t>(y) * output.w + x];
        }
      }
    };
    cover(c.picture);
    for (const Rect& bar : Bars(output, c.picture)) {
      EXPECT_GE(bar.w, 0);
      EXPECT_GE(bar.h, 0);
      cover(bar);
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1),
              static_cast<std::ptrdiff_t>(covered.size()));
  }
}

}  // namespace
}  // namespace desktop
