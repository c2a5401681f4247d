/*
 * Converts steady-clock nanoseconds to scan lines and back, rounding down in Now and up in
 * WaitUntil.
 */
#include "sim/clock.h"

#include <thread>

namespace sim {

int64_t RealClock::Now() {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start_)
                         .count();
  return ns * kLinesPerSecond / 1'000'000'000;
}

void RealClock::WaitUntil(int64_t line) {
  // The first nanosecond at which Now() reaches line.
  const int64_t ns = (line * 1'000'000'000 + kLinesPerSecond - 1) / kLinesPerSecond;
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(ns));
}

}  // namespace sim
