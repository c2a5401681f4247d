// Where the 320x200 frame of mode 13h goes in a window: the 4:3 picture
// (screen/layout.h), the window's first size and the largest it is drawn at.
#pragma once

#include <cstdint>

#include "screen/layout.h"
#include "screen/screen.h"

namespace desktop {

using screen::Bars;
using screen::kFrameHeight;
using screen::kFrameWidth;
using screen::kShapeHeight;
using screen::kShapeWidth;
using screen::PictureRect;
using screen::Rect;
using screen::Size;

// The largest window the picture is drawn into, in either direction: its
// pixels in 32 bits stay well within the 2 GB that SDL's surfaces and the
// X server's requests can size, and it is larger than any screen.
inline constexpr int kLargestWindow = 8192;

// The window's first size: 320x240 times the largest whole factor that
// leaves a tenth of the usable screen area free in each direction, and never
// smaller than 320x240.
Size DefaultWindowSize(Size usable);

}  // namespace desktop
