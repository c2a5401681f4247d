#include "web/browser_clock.h"

#include <emscripten.h>

// The page's side (library.js): returns to the program at the next
// animation frame, the browser's event loop running meanwhile.
extern "C" void web_wait_frame();

namespace web {
namespace {

double LineMs(int64_t line) { return static_cast<double>(line) * 1000.0 / sim::kLinesPerSecond; }

}  // namespace

BrowserClock::BrowserClock() : start_ms_(emscripten_get_now()) {}

double BrowserClock::BrowserMs() { return emscripten_get_now() - start_ms_; }

double BrowserClock::ProgramMs() const { return LineMs(now_); }

void BrowserClock::WaitUntil(int64_t line) {
  if (line <= now_) return;
  const double due = LineMs(line);
  double browser_ms = BrowserMs();
  if (browser_ms < due) {
    do {
      web_wait_frame();
      browser_ms = BrowserMs();
    } while (browser_ms < due);
    const double late = browser_ms - due;
    if (late > kMaxLagMs) {
      start_ms_ += late - kMaxLagMs;
      slipped_ms_ += late - kMaxLagMs;
    }
  }
  now_ = line;
}

void BrowserClock::PassUntil(int64_t line) {
  if (line > now_) now_ = line;
}

}  // namespace web
