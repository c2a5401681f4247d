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
  // As WaitUntil, for a wait whose end is known to be only a few lines
  // away (the end of the retrace once it has begun): a clock that sleeps
  // may move on to line at once rather than sleep that long.
  virtual void PassUntil(int64_t line) { WaitUntil(line); }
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

// Real time from the monotonic clock: waiting sleeps. A short wait passed
// over puts the clock that far ahead of the monotonic clock until it
// catches up, so that time never runs backwards and the next wait sleeps
// until its true moment: the 64 microseconds of a retrace take no sleep of
// their own, and a show sleeps once a frame.
class RealClock : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  int64_t Now() override;
  void WaitUntil(int64_t line) override;
  void PassUntil(int64_t line) override;

 private:
  std::chrono::steady_clock::time_point start_;
  int64_t passed_ = 0;  // the line the clock was moved on to
};

}  // namespace sim
