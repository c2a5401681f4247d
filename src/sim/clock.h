// The time base of the simulated PC, counted in scan lines of the VGA's
// 31.469 kHz horizontal rate.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

inline constexpr int64_t kLinesPerSecond = 31469;

class Clock {
 public:
  virtual ~Clock() = default;
  // Scan lines elapsed since the clock started.
  virtual int64_t Now() = 0;
  // Blocks (or jumps) until Now() >= line.
  virtual void WaitUntil(int64_t line) = 0;
};

// Virtual time: nothing passes until the program would spin; then the clock
// jumps straight to the moment it waits for. A whole show runs as fast as
// the CPU allows and the same way every time.
class VirtualClock : public Clock {
 public:
  int64_t Now() override { return now_; }
  void WaitUntil(int64_t line) override {
    if (line > now_) now_ = line;
  }

 private:
  int64_t now_ = 0;
};

// Real time from the monotonic clock: waiting sleeps.
class RealClock : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  int64_t Now() override;
  void WaitUntil(int64_t line) override;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace sim
