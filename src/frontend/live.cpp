#include "frontend/live.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "frontend/timing.h"
#include "host/exits.h"

namespace frontend {

void Presenter::Output(const char* text, size_t length) { WriteToStdout(text, length); }

Live::Live(sim::Machine& machine, Presenter& presenter, const char* program)
    : machine_(machine), presenter_(presenter), program_(program), seam_(machine, *this, program) {}

End Live::Run() {
  std::thread program;
  try {
    program = std::thread([this] { seam_.Run(); });
  } catch (const std::system_error& e) {
    // A limit on the user's processes, or no memory for the stack.
    std::fprintf(stderr, "%s: cannot start the program's thread: %s\n", program_,
                 e.code().message().c_str());
    end_.code = host::kOsErrorExit;
    return end_;
  }
  PresentingLoop();
  program.join();
  return end_;
}

void Live::Mode13h(bool on) {
  if (!on) {
    handshake_.AskToClose();
    return;
  }
  // The program cannot go on without a screen: it ends here, before it
  // draws anything.
  if (!handshake_.AskForMonitor(seam_.SnapshotNow())) machine_.Halt(host::kUnavailableExit);
  // Opening a window takes some tens of milliseconds, and the mode set
  // takes them here: the CRTC starts its first frame at the end of the
  // call, with the monitor there, so no retrace goes by unseen.
  machine_.vga().RestartFrame();
}

void Live::Retrace(const screen::Snapshot& shown, int64_t n) {
  NoteTiming("retrace", n);
  handshake_.PutScreen(shown, n);
}

void Live::Ended(const End& end) {
  end_ = end;
  handshake_.End(end.code);
}

bool Live::OpenMonitor() {
  NoteTiming("mode13h", 0);
  const bool ok = presenter_.Open();
  NoteTiming("window", ok ? 1 : 0);
  return ok;
}

void Live::PresentingLoop() {
  for (;;) {
    presenter_.Tick(*this);
    const Handshake::Turn turn = handshake_.Serve(*this);
    if (turn == Handshake::Turn::kEnded) return;
    if (turn == Handshake::Turn::kNoMonitor) continue;
    bool redraw = false;
    TakeEvents(redraw);
    CheckLost();
    if (!presenter_.PacesItself()) {
      // No vsync to wait for: the monitor's refreshes come from the clock,
      // which starts with the first screen, shown as soon as it exists.
      const auto now = RefreshClock::Clock::now();
      if (handshake_.FirstScreenWaiting()) {
        if (PresentNewest(redraw)) refresh_.Start(now, presenter_.refresh_hz());
        continue;
      }
      if (!refresh_.Due(now, presenter_.refresh_hz())) {
        if (redraw) PresentNewest(true);
        continue;
      }
    }
    PresentNewest(redraw);
  }
}

void Live::TakeEvents(bool& redraw) {
  if (presenter_.PacesItself()) {
    // Woken by each new screen; input waits for it, a retrace at most
    // while the show runs.
    constexpr std::chrono::milliseconds kLongest{20};
    handshake_.WaitForNews(kLongest);
  } else if (!handshake_.FirstScreenWaiting()) {
    // Paced by the clock: nothing is due before the next refresh, and input
    // can wait for it as a monitor's picture does (a refresh period at most,
    // signals included).
    refresh_.SleepUntilNext();
  }
  presenter_.TakeEvents(redraw);
}

void Live::CheckLost() {
  if (lost_) return;
  const char* cause = presenter_.Lost();
  if (cause == nullptr) return;
  std::fflush(stdout);
  std::fprintf(stderr, "%s: lost the window: %s\n", program_, cause);
  // A PC whose monitor is gone would run on; this program has no other
  // screen, and ends as it does when none can be opened.
  lost_ = true;
  seam_.Stop(host::kUnavailableExit);
}

bool Live::PresentNewest(bool redraw) {
  const Screen* shown = handshake_.TakeNewest(redraw);
  if (shown == nullptr || lost_) return false;
  if (!presenter_.Present(shown->snapshot, redraw)) return false;
  NoteTiming("present", shown->retrace);
  return true;
}

}  // namespace frontend
