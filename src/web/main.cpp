// The show in a browser tab: picshow on the simulated PC in real time, with
// the page's canvas as its VGA monitor and the page's keys as its keyboard
// (page.js drives it).
//
// One thread runs everything. The program runs from main() until it waits
// for a retrace still to come; then the browser clock unwinds it and the
// page's event loop runs, handing keys over through the exports below.
// At each animation frame the program runs on through the retraces that
// have come, and the page presents the newest screen right after.
//
// The program's end cannot unwind as on a host: a C++ exception would have
// to pass the Asyncify frames, so this build has none. The seam tells of
// the end from within it, and the page is told the exit code and leaves
// through exit(), which the runtime turns into an unwind of the whole stack
// to the event loop.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "frontend/seam.h"
#include "screen/screen.h"
#include "sim/machine.h"
#include "web/browser_clock.h"
#include "web/dom_keys.h"

extern "C" void web_output(const uint8_t* text, size_t length);
extern "C" void web_ended(int exit_code);
extern "C" void web_screen();
extern "C" void web_mode_screen();
extern "C" void web_cycled();

namespace web {
namespace {

constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModAlt = 4;

class Show : private frontend::Viewer {
 public:
  Show()
      : clock_(std::make_shared<BrowserClock>()),
        machine_(Options(clock_)),
        seam_(machine_, *this, "picshow") {}

  int Run() { return seam_.Run().code; }
  bool Key(const char* key, const char* code, int mods);
  bool Present();
  const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
  const uint8_t* dac() const { return latest_dac_.data(); }
  const BrowserClock& clock() const { return *clock_; }

 private:
  static sim::MachineOptions Options(std::shared_ptr<BrowserClock> clock) {
    sim::MachineOptions o;
    o.real_time = true;
    o.clock = std::move(clock);
    return o;
  }
  void Mode13h(bool on) override;
  void Retrace(const screen::Snapshot& shown, int64_t n) override;
  void Ended(const frontend::End& end) override;
  void Output(const char* text, size_t length) override {
    web_output(reinterpret_cast<const uint8_t*>(text), length);
  }

  std::shared_ptr<BrowserClock> clock_;
  sim::Machine machine_;
  frontend::Seam seam_;
  bool cycled_ = false;  // the colours have moved on by one place
  // What the monitor shows: the seam's snapshot of the mode set or the
  // latest retrace in mode 13h, or black once the program left it for the
  // text screen, which is the page's terminal.
  const screen::Snapshot* latest_ = nullptr;
  screen::Dac latest_dac_{};  // the DAC of the latest retrace; 0 in the text mode
  uint64_t newest_ = 0;  // counts the screens handed over
  uint64_t shown_ = 0;
  // RGBA, as the canvas's ImageData holds it.
  std::array<uint32_t, screen::kFrameBytes> pixels_{};
};

void Show::Mode13h(bool on) {
  if (on) {
    // A monitor shows the new mode from the end of the mode set on, not
    // from the first retrace: the frame and the DAC as the mode set leaves
    // them (black) until then. It is no retrace's screen, so the watchers
    // of retraces are not told.
    latest_ = &seam_.SnapshotNow();
    ++newest_;
    web_mode_screen();
    return;
  }
  latest_ = nullptr;
  latest_dac_.fill(0);
  ++newest_;
  web_screen();
}

void Show::Retrace(const screen::Snapshot& shown, int64_t) {
  const bool rotated = !cycled_ && screen::CycledOnce(latest_dac_, shown.dac);
  latest_ = &shown;
  latest_dac_ = shown.dac;
  ++newest_;
  web_screen();
  if (rotated) {
    cycled_ = true;
    web_cycled();
  }
}

void Show::Ended(const frontend::End& end) {
  // After a break mode 13h stays: the monitor goes on showing the frame
  // with the colours the DAC holds now.
  if (seam_.showing()) Retrace(seam_.SnapshotNow(), 0);
  web_ended(end.code);
  // From within the program's end: this build cannot unwind out of it.
  if (!end.faulted) std::exit(end.code);
}

bool Show::Key(const char* key, const char* code, int mods) {
  keys::Modifiers m;
  m.shift = (mods & kModShift) != 0;
  m.ctrl = (mods & kModCtrl) != 0;
  m.alt = (mods & kModAlt) != 0;
  return keys::Deliver(MapDomKey(key, code, m), machine_.console());
}

bool Show::Present() {
  if (newest_ == shown_) return false;
  shown_ = newest_;
  // ImageData's byte order, R G B A, as one word a pixel, WebAssembly
  // being little-endian: one store a pixel instead of four.
  if (latest_ == nullptr) {
    pixels_.fill(0xFF000000u);  // black, opaque
    return true;
  }
  uint32_t colours[screen::kDacEntries];
  screen::DacColours(latest_->dac.data(), colours, screen::PixelOrder::kAbgr);
  screen::Colourise(latest_->frame.data(), screen::kFrameWidth, screen::kFrameHeight, colours,
                    pixels_.data(), screen::kFrameWidth * sizeof(uint32_t));
  return true;
}

// Lives as long as the page keeps the module: the page presents from it
// after the program has ended, when main's stack is gone.
Show* show = nullptr;

}  // namespace
}  // namespace web

extern "C" {

// A keydown while the page has focus: KeyboardEvent.key and .code, and the
// modifiers (1 Shift, 2 Ctrl, 4 Alt). True when the program gets something,
// so that the page keeps the browser from acting on the key too.
EMSCRIPTEN_KEEPALIVE int web_key(const char* key, const char* code, int mods) {
  return web::show != nullptr && web::show->Key(key, code, mods) ? 1 : 0;
}

// At an animation frame: turns the newest screen into web_pixels() and
// returns 1, or returns 0 when nothing changed since the last call.
EMSCRIPTEN_KEEPALIVE int web_present() {
  return web::show != nullptr && web::show->Present() ? 1 : 0;
}

// 320x200 RGBA pixels, top row first.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_pixels() {
  return web::show != nullptr ? web::show->pixels() : nullptr;
}

// The 768 bytes of the DAC (6-bit levels, R G B an entry) at the newest
// retrace in mode 13h; all 0 once the text mode is back.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_dac() {
  return web::show != nullptr ? web::show->dac() : nullptr;
}

// The program's time in ms, and the browser's time let slip while the
// tab got no animation frames (browser_clock.h).
EMSCRIPTEN_KEEPALIVE double web_program_ms() {
  return web::show != nullptr ? web::show->clock().ProgramMs() : 0;
}
EMSCRIPTEN_KEEPALIVE double web_slipped_ms() {
  return web::show != nullptr ? web::show->clock().slipped_ms() : 0;
}

}  // extern "C"

int main() {
  web::show = new web::Show;
  return web::show->Run();
}
