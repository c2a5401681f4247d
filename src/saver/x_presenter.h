// The show's monitor in an X window: the one XScreenSaver gives the hack,
// the root window, or a window of the saver's own for trying it out. The
// frame is scaled 4:3 into the window by the X server (xrender/scaler.h),
// black around it. Input is XScreenSaver's: no key reaches the show.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "frontend/live.h"
#include "screen/layout.h"
#include "screen/screen.h"
#include "xrender/scaler.h"

namespace saver {

// The window to draw into.
struct Target {
  enum class Kind { kOwn, kRoot, kGiven };
  Kind kind = Kind::kOwn;
  unsigned long id = 0;  // kGiven
};

class XPresenter : public frontend::Presenter {
 public:
  XPresenter() = default;
  ~XPresenter();
  XPresenter(const XPresenter&) = delete;
  XPresenter& operator=(const XPresenter&) = delete;

  // Opens the display and prepares target for drawing. On failure returns
  // false with the cause in error.
  bool Start(const Target& target, std::string& error);

  // Each picture is shown for this long after its fade-in begins; then the
  // show is sent a key, and its fade-out ends the run.
  // Called before each run, which it starts afresh.
  void ShowFor(std::chrono::steady_clock::duration time) {
    show_for_ = time;
    opened_ = false;
  }
  // The run reached mode 13h: its picture was shown.
  bool opened() const { return opened_; }
  // SIGTERM or SIGINT has come: the run is stopped at once.
  bool stopped() const { return stopped_; }

  // frontend::Presenter.
  bool Open() override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool PacesItself() const override { return false; }
  int refresh_hz() const override { return kRefreshHz; }
  void Tick(frontend::Live& live) override;
  void TakeEvents(bool& redraw) override;
  const char* Lost() const override;
  bool Present(const screen::Snapshot& shown, bool redraw) override;
  // The show's own lines (a failed load's) are the saver's to report.
  void Output(const char*, size_t) override {}

 private:
  static constexpr int kRefreshHz = 60;

  Display* display_ = nullptr;
  Window window_ = 0;
  bool own_window_ = false;
  Atom delete_window_ = 0;  // WM_DELETE_WINDOW, for a window of our own
  xrender::Scaler scaler_;
  screen::Size size_{0, 0};

  bool open_ = false;
  bool opened_ = false;
  std::chrono::steady_clock::duration show_for_ = std::chrono::minutes(5);
  std::chrono::steady_clock::time_point key_at_{};
  bool key_sent_ = false;
  bool stopped_ = false;

  // What the window shows (valid once shown_any_).
  bool shown_any_ = false;
  screen::Size shown_size_{0, 0};
  screen::Snapshot shown_;
};

// From now on SIGTERM and SIGINT only raise a flag, which XPresenter::Tick
// and the saver's runs look at.
void CatchStopSignals();
bool StopSignalled();

}  // namespace saver
