// The monitor's refreshes where no vsync paces the renderer: a clock at the
// display's refresh rate that starts with the first screen shown.
#pragma once

#include <chrono>

namespace frontend {

class RefreshClock {
 public:
  using Clock = std::chrono::steady_clock;

  // The first screen was shown at now: the next refresh is one period on.
  void Start(Clock::time_point now, int hz);
  // True when a refresh is due at now, and the clock moves on by a period;
  // after a wait of more than a period, the next refresh is one period
  // from now rather than a burst of the ones missed.
  bool Due(Clock::time_point now, int hz);
  // Sleeps until the next refresh.
  void SleepUntilNext() const;

 private:
  static Clock::duration Period(int hz);

  Clock::time_point next_{};
};

}  // namespace frontend
