/*
 * Computes the palette bytes expected of a show with plain arithmetic. ShowDacAtRetraces joins the
 * pieces: it fades GradientBytes in from black, rotates the Low6 result, then fades the rotated
 * levels out, with ShowPasses fixing how many rotations come between.
 */
#include "support/reference.h"

#include <cmath>

namespace support {

uint8_t FadeByte(uint8_t from, uint8_t target, int level) {
  // The difference wraps as a signed byte would: from 0 to target 200 it is -200, which becomes
  // 56, so level 32 gives 28 + 200 = 228.
  int difference = static_cast<int>(from) - static_cast<int>(target);
  while (difference > 127) difference -= 256;
  while (difference < -128) difference += 256;
  const double scaled = std::trunc(static_cast<double>(difference) * level / 64.0);
  const int sum = static_cast<int>(scaled) + target;
  return static_cast<uint8_t>(((sum % 256) + 256) % 256);
}

uint8_t Channel8(uint8_t level6) {
  return static_cast<uint8_t>(std::lround(static_cast<double>(level6) * 255.0 / 63.0));
}

Levels GradientBytes() {
  Levels g{};
  for (int i = 0; i < 256; ++i) {
    g[3 * i] = static_cast<uint8_t>(i);
    g[3 * i + 1] = static_cast<uint8_t>(i / 2);
    g[3 * i + 2] = static_cast<uint8_t>(i / 4);
  }
  return g;
}

Levels Low6(const Levels& bytes) {
  Levels out{};
  for (size_t k = 0; k < out.size(); ++k) out[k] = bytes[k] % 64;
  return out;
}

Levels RotatedDown(const Levels& levels, int n) {
  Levels out = levels;
  for (int k = 1; k < 256; ++k) {
    // Entries 1 to 255 form the ring: with n = 1, entry 255 takes 1 + 255 % 255 = 1.
    const int from = 1 + (k - 1 + n) % 255;
    for (int c = 0; c < 3; ++c) out[3 * k + c] = levels[3 * from + c];
  }
  return out;
}

int ShowPasses(int at) { return at <= 64 ? 1 : at - 64; }

std::vector<Levels> ShowDacAtRetraces(int at, bool ctrl_c) {
  const Levels gradient = GradientBytes();
  const Levels shown = Low6(gradient);
  const int passes = ShowPasses(at);
  std::vector<Levels> frames;
  frames.push_back(Levels{});  // black, before the first fade step
  for (int level = 63; level >= 0; --level) {
    Levels f{};
    // The fade aims at the full byte and is cut to 6 bits only afterwards; aiming at shown would
    // give other steps for bytes above 63.
    for (size_t k = 0; k < f.size(); ++k) f[k] = FadeByte(0, gradient[k], level) % 64;
    frames.push_back(f);
  }
  // For at = 70 there are 6 passes; Ctrl-C leaves 5 rotated frames, 1 + 64 + 5 = 70 in all.
  const int rotations_seen = ctrl_c ? passes - 1 : passes;
  for (int n = 1; n <= rotations_seen; ++n) frames.push_back(RotatedDown(shown, n));
  if (ctrl_c) return frames;
  const Levels start = RotatedDown(shown, passes);
  // The last fade-out step is written after the last retrace of mode 13h.
  for (int level = 63; level >= 1; --level) {
    Levels f{};
    for (size_t k = 0; k < f.size(); ++k) f[k] = FadeByte(start[k], 0, level) % 64;
    frames.push_back(f);
  }
  return frames;
}

}  // namespace support
