// The simulated PC's real time in a browser tab: the clock is
// performance.now(), and a wait gives the page its turn (the event loop
// runs, the page presents, keys arrive) until the moment comes. The wait
// unwinds the program's stack through emscripten's Asyncify and winds it
// up again when the page's timer fires.
#pragma once

#include "sim/clock.h"

namespace web {

class BrowserClock : public sim::Clock {
 public:
  BrowserClock();
  int64_t Now() override;
  void WaitUntil(int64_t line) override;

 private:
  double start_ms_;
};

}  // namespace web
