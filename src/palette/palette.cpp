#include "palette/palette.h"

#include "video/video.h"

namespace {

// The fade levels run 63, 62, ..., 0 over the divisor 64: one level a step.
const uint8_t TopLevel = FadeSteps - 1;
const int16_t LevelDivisor = FadeSteps;

// One component at fade level L: the difference byte read as a signed 8-bit
// value, scaled by L/64 with the quotient truncated toward zero (C++
// division, not an arithmetic shift, which would round -63*63/64 down to
// -63), plus the target, narrowed to a byte.
inline uint8_t FadeComponent(uint8_t difference, uint8_t level, uint8_t target) {
  int16_t scaled = static_cast<int16_t>(static_cast<int8_t>(difference) * level);
  return static_cast<uint8_t>(scaled / LevelDivisor + target);
}

// A null target stands for black, so that the fade-out needs no palette of
// zeros of its own.
void FadeEntries(const Palette& from, uint8_t level, const Palette* to,
                 Palette& out) {
  const PaletteEntry black = {0, 0, 0};
  for (uint8_t i = 0;; ++i) {
    const PaletteEntry& d = from.Entries[i];
    const PaletteEntry& t = to != nullptr ? to->Entries[i] : black;
    PaletteEntry& w = out.Entries[i];
    w.Red = FadeComponent(d.Red, level, t.Red);
    w.Green = FadeComponent(d.Green, level, t.Green);
    w.Blue = FadeComponent(d.Blue, level, t.Blue);
    if (i == 255) break;
  }
}

// The 64 steps shared by both fades: from + (difference * L / 64) for L from
// 63 down to 0, each written right after a retrace has ended.
void RunFade(const Palette& difference, const Palette* target) {
  Palette working;
  for (uint8_t level = TopLevel;; --level) {
    FadeEntries(difference, level, target, working);
    WaitRetrace();
    SetPalette(working);
    if (level == 0) break;
  }
}

}  // namespace

void FadeIn(Palette target) {
  // target is the call's own copy and stays unchanged for the whole fade.
  Palette difference;
  GetPalette(difference);
  for (uint8_t i = 0;; ++i) {
    PaletteEntry& d = difference.Entries[i];
    const PaletteEntry& t = target.Entries[i];
    d.Red = static_cast<uint8_t>(d.Red - t.Red);
    d.Green = static_cast<uint8_t>(d.Green - t.Green);
    d.Blue = static_cast<uint8_t>(d.Blue - t.Blue);
    if (i == 255) break;
  }
  RunFade(difference, &target);
}

void FadeOut() {
  // Fading to black is fading to an all-zero target: the difference is then
  // the start palette itself.
  Palette start;
  GetPalette(start);
  RunFade(start, nullptr);
}

void RotatePalette(uint8_t first, uint8_t last, int8_t direction) {
  Palette p;
  GetPalette(p);
  if (first < last) {
    if (direction > 0) {
      const PaletteEntry saved = p.Entries[last];
      for (uint8_t k = last - 1;; --k) {
        p.Entries[k + 1] = p.Entries[k];
        if (k == first) break;
      }
      p.Entries[first] = saved;
    } else {
      const PaletteEntry saved = p.Entries[first];
      for (uint8_t k = first;; ++k) {
        p.Entries[k] = p.Entries[k + 1];
        if (k == last - 1) break;
      }
      p.Entries[last] = saved;
    }
  }
  SetPalette(p);
}
