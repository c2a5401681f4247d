// The simulated PC's time in a browser tab, paced by performance.now() and
// the page's animation frames.
//
// The program's clock stands still while it runs and jumps to the moment a
// poll waits for, as in the recorder's virtual time, so the program sees
// the same retraces, DAC writes and key tests as there. It never runs ahead
// of the browser's clock by more than the two lines from a retrace's start
// to its end: a wait for a moment still to come gives the page its turn
// until the next animation frame at or after that moment. At each
// animation frame the program therefore runs through every retrace whose
// time has passed (one or two of the 70 a second on a 60 Hz display) and
// sleeps again, and the page presents what the latest of them left: one
// wake per display frame instead of two timer turns per retrace.
//
// A tab that gets no animation frames (hidden, or a stalled browser) keeps
// the program asleep. When frames come again the program catches up with
// at most kMaxLagMs of retraces, exactly, and the rest of the gap is let
// slip, as if the PC had been paused.
#pragma once

#include <cstdint>

#include "sim/clock.h"

namespace web {

class BrowserClock : public sim::Clock {
 public:
  static constexpr double kMaxLagMs = 250;

  BrowserClock();
  int64_t Now() override { return now_; }
  void WaitUntil(int64_t line) override;
  // The end of a retrace, two lines (64 microseconds) after its start, is
  // passed at once: waiting for it could only cost a whole animation frame.
  void PassUntil(int64_t line) override;

  // The program's time in milliseconds, and how much of the browser's time
  // was let slip in all: their sum follows performance.now(), a retrace
  // behind at most, at every animation frame in which the program ran.
  double ProgramMs() const;
  double slipped_ms() const { return slipped_ms_; }

 private:
  // The browser's time in milliseconds since the program's time 0.
  double BrowserMs();

  double start_ms_;
  double slipped_ms_ = 0;
  int64_t now_ = 0;  // the program's time
};

}  // namespace web
