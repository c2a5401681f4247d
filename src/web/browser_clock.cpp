#include "web/browser_clock.h"

#include <emscripten.h>

// The page's timer (library.js): returns to the program after ms
// milliseconds, the browser's event loop running meanwhile. Under 1 ms it
// only lets the waiting events run.
extern "C" void web_sleep(double ms);

namespace web {
namespace {

constexpr int kReadingsPerLook = 64;

double LineMs(int64_t line) { return static_cast<double>(line) * 1000.0 / sim::kLinesPerSecond; }

int64_t MsLine(double ms) { return static_cast<int64_t>(ms * sim::kLinesPerSecond / 1000.0); }

}  // namespace

BrowserClock::BrowserClock() : start_ms_(emscripten_get_now()) {}

double BrowserClock::Look() {
  now_ms_ = emscripten_get_now() - start_ms_;
  readings_left_ = kReadingsPerLook;
  return now_ms_;
}

int64_t BrowserClock::Now() {
  if (readings_left_ == 0) Look();
  --readings_left_;
  return MsLine(now_ms_);
}

void BrowserClock::WaitUntil(int64_t line) {
  // A timer may fire a little early or late; wake as often as it takes.
  for (double ms = Look(); MsLine(ms) < line; ms = Look()) web_sleep(LineMs(line) - ms);
}

}  // namespace web
