// Where the 4:3 picture goes in an output of any size: as large as fits,
// centred, black around it.
#pragma once

#include <array>

namespace screen {

struct Size {
  int w, h;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x, y, w, h;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle that fits an output of the given size, centred:
// bars at the sides when the output is wider, above and below when taller.
Rect PictureRect(Size output);

// What an output of the given size shows black around picture: the parts
// at its left, at its right, above and below it, in that order. A part
// that picture reaches is empty (no width or no height).
std::array<Rect, 4> Bars(Size output, Rect picture);

}  // namespace screen
