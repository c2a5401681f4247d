// The moments of the desktop program that its benchmark times
// (bench/desktop): "retrace N" for each retrace seen in mode 13h, "present
// N" for each screen shown (N the retrace number, 0 for the screen of the
// mode set), and "mode13h 0" and "window 1" (0 when it failed) around the
// opening of the window. build/picshow notes nothing (no_timing.cpp); the
// benchmark's build of it logs each moment with its time.
#pragma once

#include <cstdint>

namespace desktop {

void NoteTiming(const char* what, int64_t n);

}  // namespace desktop
