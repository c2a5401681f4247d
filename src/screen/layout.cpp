/*
 * Fits the picture by integer cross-multiplication, then cuts the remainder into bars that never
 * overlap.
 */
#include "screen/layout.h"

#include <cstdint>

#include "screen/screen.h"

namespace screen {

Rect PictureRect(Size output) {
  // Compare w/h with 4/3 in integers.
  int w = output.w;
  int h = output.h;
  if (int64_t{output.w} * kShapeHeight > int64_t{output.h} * kShapeWidth) {
    w = static_cast<int>(int64_t{output.h} * kShapeWidth / kShapeHeight);
  } else {
    h = static_cast<int>(int64_t{output.w} * kShapeHeight / kShapeWidth);
  }
  // 1920x1080: 460800 > 345600, so w is 1440 and x is 240. An odd leftover pixel goes right or
  // below.
  return {(output.w - w) / 2, (output.h - h) / 2, w, h};
}

std::array<Rect, 4> Bars(Size output, Rect picture) {
  const Rect& p = picture;
  return {{{0, 0, p.x, output.h},
           {p.x + p.w, 0, output.w - p.x - p.w, output.h},
           {p.x, 0, p.w, p.y},
           {p.x, p.y + p.h, p.w, output.h - p.y - p.h}}};
}

}  // namespace screen
