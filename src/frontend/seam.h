// The seam between the simulated PC and a front-end: one adapter that
// installs the machine's hooks (the mode set, the retrace, the output and
// the program's end) and tells the front-end what a monitor and a user
// would see of them:
//   - "mode 13h on" and "mode 13h off", as the mode sets switch the
//     monitor between the frame and a text screen;
//   - "a snapshot at retrace n": the frame and the DAC as they stood when
//     retrace n since the mode set began, while mode 13h is on;
//   - "ended with code c", after a load failure or not.
// No window, no browser and no clock of its own: the desktop, the page,
// the recorder and the screensaver each put their own presenter behind it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "screen/screen.h"
#include "sim/machine.h"

namespace frontend {

// How the program ended.
struct End {
  int code = 0;
  // It ended at its load-failure line: the picture did not load, and
  // nothing was shown.
  bool load_failed = false;
  // It ended on a misuse of the simulated PC, a fault of this program
  // (code is host::kSoftwareExit): nothing the run made is to be kept.
  bool faulted = false;
};

// The program's output to this process's standard output, flushed at once.
void WriteToStdout(const char* text, size_t length);

// The front-end's side of the seam. Every call comes on the program's
// thread, from within the program's access to the simulated PC.
class Viewer {
 public:
  // The monitor switches to the frame (on) or away from it (off).
  virtual void Mode13h(bool on) = 0;
  // The monitor at retrace n since mode 13h was set (the first is 1). The
  // snapshot is the seam's own and is overwritten at the next retrace.
  virtual void Retrace(const screen::Snapshot& shown, int64_t n) = 0;
  // Once, at the program's end: from within its end, before the simulated
  // PC unwinds out of it, or when the run is over without one (a misuse of
  // the simulated PC). A platform that cannot unwind may leave here.
  virtual void Ended(const End& end) = 0;
  // The program's standard output as it writes it. By default it goes to
  // this process's standard output at once.
  virtual void Output(const char* text, size_t length);

 protected:
  ~Viewer() = default;
};

class Seam {
 public:
  // Installs the hooks of machine, which from now on report to viewer.
  // program names this program in the line after a misuse of the
  // simulated PC.
  Seam(sim::Machine& machine, Viewer& viewer, const char* program);
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  // Runs the show on the machine to its end, on the calling thread, and
  // returns how it ended: with the program's own code, or with
  // host::kSoftwareExit after a misuse of the simulated PC, and one line on
  // standard error that names it.
  End Run();

  // Ends the program with code at its next retrace or mode set, as a PC
  // switched off would (any thread). The first stop asked for counts.
  void Stop(int code);

  // The frame and the DAC as they are now; the frame keeps its version
  // while nothing is stored into it. The snapshot is the seam's own and
  // changes at the next call.
  const screen::Snapshot& SnapshotNow();

  bool showing() const { return showing_; }

 private:
  void OnModeSet();
  void OnRetrace(int64_t n);
  void OnHalt(uint8_t code);
  void HaltIfStopped();

  sim::Machine& machine_;
  Viewer& viewer_;
  const char* program_;
  bool showing_ = false;  // mode 13h is on the monitor
  bool ended_ = false;
  End end_;
  static constexpr int kNoStop = -1;
  std::atomic<int> stop_code_{kNoStop};
  // On the heap: a browser's stack is small.
  std::unique_ptr<screen::Snapshot> snapshot_ = std::make_unique<screen::Snapshot>();
  // The VGA's count of frame stores when snapshot_ took the frame.
  bool frame_taken_ = false;
  uint64_t frame_stores_taken_ = 0;
};

}  // namespace frontend
