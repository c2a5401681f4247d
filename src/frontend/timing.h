// The moments of a real-time front-end that the desktop benchmark times
// (bench/desktop): "retrace N" for each retrace seen in mode 13h, "present
// N" for each screen shown (N the retrace number, 0 for the screen of the
// mode set), and "mode13h 0" and "window 1" (0 when it failed) around the
// opening of the monitor. The programs note nothing (no_timing.cpp, linked
// into each); the benchmark's build of picshow logs each moment with its
// time.
#pragma once

#include <cstdint>

namespace frontend {

void NoteTiming(const char* what, int64_t n);

}  // namespace frontend
