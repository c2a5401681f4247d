#include "show/show.h"

namespace {

// The gradient's counter is a variable of the show module, not a local of
// BuildGradient: the module's lasting state is its module variables, and
// the counter is one of them. An 8-bit counter that tests 255 before it
// steps, so it never wraps.
uint8_t GradientIndex;

}  // namespace

void BuildGradient(Palette& target) {
  for (GradientIndex = 0;; ++GradientIndex) {
    PaletteEntry& e = target.Entries[GradientIndex];
    e.Red = GradientIndex;
    e.Green = GradientIndex >> 1;
    e.Blue = GradientIndex >> 2;
    // Leaves before the increment, since a uint8_t wraps from 255 to 0.
    if (GradientIndex == 255) break;
  }
}
