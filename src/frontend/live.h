// A front-end in real time: the program runs on a thread of its own,
// paced by the simulated VGA's retrace at 70.086 Hz, and its monitor on
// the calling thread, where windowing systems want it. They meet in three
// places:
//   - a mode set: mode 13h opens the monitor, and the program waits until
//     it is open; a text mode closes it;
//   - each retrace: the frame and the DAC as they are become the newest
//     screen, which the presenting thread shows at the monitor's next
//     refresh;
//   - the program's end.
// What the monitor is (an SDL window, a window given by a screensaver) is
// the front-end's Presenter; the wiring, the handshake and the pacing are
// here, once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "frontend/handshake.h"
#include "frontend/pacing.h"
#include "frontend/seam.h"
#include "screen/screen.h"
#include "sim/machine.h"

namespace frontend {

class Live;

// The monitor of a real-time front-end. Every call comes on the thread
// that called Live::Run.
class Presenter {
 public:
  // Mode 13h came on: brings the monitor up, or says why it cannot on
  // standard error and returns false (the program then ends with
  // host::kUnavailableExit). The program waits meanwhile.
  virtual bool Open() = 0;
  // Mode 13h went off.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // True when Present waits for the monitor's refresh itself (vsync);
  // otherwise the presents are paced at refresh_hz().
  virtual bool PacesItself() const = 0;
  virtual int refresh_hz() const = 0;
  // At every turn of the presenting loop, with the monitor open or not, at
  // least every 20 ms: for signals, which may stop the program.
  virtual void Tick(Live& live) { (void)live; }
  // Handles what input and window events there are, without waiting;
  // redraw becomes true when the monitor lost what it showed.
  virtual void TakeEvents(bool& redraw) = 0;
  // Why the monitor went away by itself, or nullptr while it stands.
  virtual const char* Lost() const = 0;
  // Shows shown, unless it is what the monitor shows already and redraw
  // is false. True when anything was sent.
  virtual bool Present(const screen::Snapshot& shown, bool redraw) = 0;
  // The program's standard output, on the program's thread; by default
  // this process's standard output.
  virtual void Output(const char* text, size_t length);

 protected:
  ~Presenter() = default;
};

class Live : private Viewer, private Handshake::Keeper {
 public:
  // program names this program in its lines on standard error.
  Live(sim::Machine& machine, Presenter& presenter, const char* program);

  // Runs the show to its end and returns how it ended. After a lost
  // monitor (one line on standard error says so) the code is
  // host::kUnavailableExit.
  End Run();

  // Ends the program with code at its next retrace (any thread).
  void Stop(int code) { seam_.Stop(code); }
  sim::Machine& machine() { return machine_; }
  // The monitor went away without the program.
  bool lost() const { return lost_; }

 private:
  // Program thread (Viewer).
  void Mode13h(bool on) override;
  void Retrace(const screen::Snapshot& shown, int64_t n) override;
  void Ended(const End& end) override;
  void Output(const char* text, size_t length) override { presenter_.Output(text, length); }

  // Presenting thread (Keeper and the loop).
  bool OpenMonitor() override;
  void CloseMonitor() override { presenter_.Close(); }
  bool MonitorOpen() const override { return presenter_.IsOpen(); }
  void PresentingLoop();
  void TakeEvents(bool& redraw);
  void CheckLost();
  bool PresentNewest(bool redraw);

  sim::Machine& machine_;
  Presenter& presenter_;
  const char* program_;
  Seam seam_;
  Handshake handshake_;
  End end_;  // written by the program's thread before Handshake::End
  std::atomic<bool> lost_{false};

  // Presenting thread only.
  RefreshClock refresh_;
};

}  // namespace frontend
