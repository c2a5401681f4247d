/*
 * Derives scan lines from steady_clock, with passed_ as a floor: PassUntil raises it without
 * sleeping, and WaitUntil returns at once for lines it covers.
 */
#include "sim/clock.h"

#include <thread>

namespace sim {

int64_t RealClock::Now() {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start_)
                         .count();
  const int64_t line = ns * kLinesPerSecond / 1'000'000'000;
  return line > passed_ ? line : passed_;
}

void RealClock::WaitUntil(int64_t line) {
  // The first nanosecond at which Now() reaches line.
  const int64_t ns = (line * 1'000'000'000 + kLinesPerSecond - 1) / kLinesPerSecond;
  if (line <= passed_) return;
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(ns));
}

void RealClock::PassUntil(int64_t line) {
  if (line > passed_) passed_ = line;
}

}  // namespace sim
