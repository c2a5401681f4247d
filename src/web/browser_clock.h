// The simulated PC's real time in a browser tab: the clock is
// performance.now(), and a wait gives the page its turn (the event loop
// runs, the page presents, keys arrive) until the moment comes. The wait
// unwinds the program's stack through emscripten's Asyncify and winds it
// up again when the page's timer fires.
//
// Looking at performance.now() leaves WebAssembly for JavaScript, which
// costs more than the simulated PC's work around it: every access to a VGA
// port reads the clock, 1536 of them for one rotation of the DAC. Now()
// therefore gives the time of the latest look, and the clock looks again
// at every wait and at every 64th reading in between. 64 port accesses take
// a few microseconds, and the browser's clock moves in steps of 5 to 100
// microseconds itself; every wait still ends at the right moment, so the
// retrace keeps its pace.
#pragma once

#include "sim/clock.h"

namespace web {

class BrowserClock : public sim::Clock {
 public:
  BrowserClock();
  int64_t Now() override;
  void WaitUntil(int64_t line) override;

 private:
  double Look();

  double start_ms_;
  double now_ms_ = 0;  // at the latest look, since start_ms_
  int readings_left_ = 0;
};

}  // namespace web
