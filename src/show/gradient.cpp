/*
 * Fills all 256 palette entries with three ramps.
 */
#include "show/show.h"

namespace {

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
