/*
 * Paces refreshes by one deadline, which Due advances and SleepUntilNext waits for.
 */
#include "frontend/pacing.h"

#include <thread>

namespace frontend {

RefreshClock::Clock::duration RefreshClock::Period(int hz) {
  // hz must not be 0; 60 gives 16,666,666 ns.
  return std::chrono::nanoseconds(1'000'000'000 / hz);
}

void RefreshClock::Start(Clock::time_point now, int hz) { next_ = now + Period(hz); }

bool RefreshClock::Due(Clock::time_point now, int hz) {
  if (now < next_) return false;
  // Stepping from next_, not now, keeps small delays from adding up.
  next_ += Period(hz);
  if (next_ <= now) next_ = now + Period(hz);
  return true;
}

void RefreshClock::SleepUntilNext() const { std::this_thread::sleep_until(next_); }

}  // namespace frontend
