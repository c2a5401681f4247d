// Where the 320x200 frame of mode 13h goes in a window. A VGA monitor showed
// that frame on a 4:3 screen, so each pixel is 1.2 times as tall as it is
// wide: the picture is 320x240 square pixels in shape.
#pragma once

#include <array>
#include <cstdint>

#include "screen/screen.h"

namespace desktop {

using screen::kFrameHeight;
using screen::kFrameWidth;
using screen::kShapeHeight;
using screen::kShapeWidth;

struct Size {
  int w, h;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x, y, w, h;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest window the picture is drawn into, in either direction: its
// pixels in 32 bits stay well within the 2 GB that SDL's surfaces and the
// X server's requests can size, and it is larger than any screen.
inline constexpr int kLargestWindow = 8192;

// The window's first size: 320x240 times the largest whole factor that
// leaves a tenth of the usable screen area free in each direction, and never
// smaller than 320x240.
Size DefaultWindowSize(Size usable);

// The largest 4:3 rectangle that fits an output of the given size, centred:
// bars at the sides when the output is wider, above and below when taller.
Rect PictureRect(Size output);

// What an output of the given size shows black around picture: the parts
// at its left, at its right, above and below it, in that order. A part
// that picture reaches is empty (no width or no height).
std::array<Rect, 4> Bars(Size output, Rect picture);

}  // namespace desktop
