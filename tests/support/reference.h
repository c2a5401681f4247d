// Slow reference formulas, written from the arithmetic of the show rather
// than from the modules' code: floating point and explicit wrapping instead
// of 8-bit integer tricks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace support {

using Levels = std::array<uint8_t, 768>;

// The byte a fade writes at level (63 down to 0) for one component whose
// DAC byte was from at the start of the fade and whose target is target:
// the difference from - target taken as a signed byte, times level/64 with
// the fraction dropped toward zero, plus target, modulo 256.
uint8_t FadeByte(uint8_t from, uint8_t target, int level);

// What the monitor makes of a 6-bit DAC level on an 8-bit channel: the
// level's share of 63, of 255, to the nearest whole number.
uint8_t Channel8(uint8_t level6);

// The show's gradient as bytes (entry i: i, i/2, i/4, not limited to 63).
Levels GradientBytes();
// What the DAC keeps of bytes: the low 6 bits.
Levels Low6(const Levels& bytes);
// entry 0 kept, entry k (1..255) takes entry 1 + ((k - 1 + n) mod 255).
Levels RotatedDown(const Levels& levels, int n);

// How many rotations a show makes when a key (or a Ctrl-C) enters console
// input as the at-th retrace after the switch to mode 13h begins; 0 is
// before the program starts.
int ShowPasses(int at);

// The DAC's 6-bit levels at the start of every retrace in mode 13h of a
// whole show with a picture that loads: first black, the fade-in frames,
// one rotation per frame until the key, then the fade-out frames. With
// ctrl_c the show ends at the key test after the last rotation.
std::vector<Levels> ShowDacAtRetraces(int at, bool ctrl_c);

}  // namespace support
