#include "web/browser_clock.h"

#include <emscripten.h>

// The page's timer (library.js): returns to the program after ms
// milliseconds, the browser's event loop running meanwhile. Under 1 ms it
// only lets the waiting events run.
extern "C" void web_sleep(double ms);

namespace web {
namespace {

double LineMs(int64_t line) { return static_cast<double>(line) * 1000.0 / sim::kLinesPerSecond; }

}  // namespace

BrowserClock::BrowserClock() : start_ms_(emscripten_get_now()) {}

int64_t BrowserClock::Now() {
  const double ms = emscripten_get_now() - start_ms_;
  return static_cast<int64_t>(ms * sim::kLinesPerSecond / 1000.0);
}

void BrowserClock::WaitUntil(int64_t line) {
  // A timer may fire a little early or late; wake as often as it takes.
  while (Now() < line) web_sleep(LineMs(line) - (emscripten_get_now() - start_ms_));
}

}  // namespace web
