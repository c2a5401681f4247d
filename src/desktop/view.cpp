/*
 * Integer geometry for fitting the 4:3 picture into a window, without any SDL calls.
 */
#include "desktop/view.h"

#include <algorithm>

namespace desktop {

Size DefaultWindowSize(Size usable) {
  const int w = usable.w * 9 / 10;
  const int h = usable.h * 9 / 10;
  // A usable 1920x1040 leaves 1728x936, so the factor is min(5, 3) = 3 and the window 960x720.
  const int factor = std::max(1, std::min(w / kShapeWidth, h / kShapeHeight));
  return {kShapeWidth * factor, kShapeHeight * factor};
}

Rect PictureRect(Size output) {
  // Compare w/h with 4/3 in integers.
  int w = output.w;
  int h = output.h;
  // For 1920x1080, 460800 > 345600: w becomes 1440 and x 240.
  if (int64_t{output.w} * kShapeHeight > int64_t{output.h} * kShapeWidth) {
    w = static_cast<int>(int64_t{output.h} * kShapeWidth / kShapeHeight);
  } else {
    h = static_cast<int>(int64_t{output.w} * kShapeHeight / kShapeWidth);
  }
  return {(output.w - w) / 2, (output.h - h) / 2, w, h};
}

std::array<Rect, 4> Bars(Size output, Rect picture) {
  const Rect& p = picture;
  // The side bars take the full height, the others only the picture's width, so none overlap.
  return {{{0, 0, p.x, output.h},
           {p.x + p.w, 0, output.w - p.x - p.w, output.h},
           {p.x, 0, p.w, p.y},
           {p.x, p.y + p.h, p.w, output.h - p.y - p.h}}};
}

}  // namespace desktop
