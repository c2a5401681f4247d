#include "desktop/desktop.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "desktop/events.h"
#include "desktop/handshake.h"
#include "desktop/pacing.h"
#include "desktop/sigint.h"
#include "desktop/timing.h"
#include "desktop/window.h"
#include "host/exits.h"
#include "host/machine_fault.h"
#include "show/show.h"
#include "sim/machine.h"

namespace desktop {
namespace {

class Desktop : private Handshake::Keeper {
 public:
  // Any decoding happens here, before the program's thread starts.
  explicit Desktop(const DesktopOptions& options)
      : picture_file_(options.picture_file),
        fullscreen_(options.fullscreen),
        machine_(MachineOptions()) {
    if (picture_file_.empty()) return;
    const std::string line =
        convert::OfferPicture(machine_.files(), picture_file_, options.choice);
    if (!line.empty()) std::fprintf(stderr, "picshow: %s\n", line.c_str());
  }
  int Run();

 private:
  static sim::MachineOptions MachineOptions() {
    sim::MachineOptions o;
    o.real_time = true;
    return o;
  }

  // The show ended at its load-failure line.
  bool LoadFailed() const;

  // Program thread.
  void RunProgramThread();
  void OnModeSet();
  void OnRetrace(int64_t n);

  // Main thread.
  void MainLoop();
  void CloseWindow() override { window_.Close(); }
  bool OpenWindow() override;
  bool WindowOpen() const override { return window_.is_open(); }
  void TakeEvents(bool& redraw);
  void CheckLost();
  bool PresentNewest(bool redraw);

  std::string picture_file_;
  // On the whole screen: at the start, and as Alt+Enter leaves it for the
  // next window the program opens.
  bool fullscreen_;
  sim::Machine machine_;
  Window window_;
  Handshake handshake_;
  Events events_{window_, machine_.console(), handshake_, fullscreen_};
  std::atomic<bool> showing_{false};  // the window is up for mode 13h
  std::atomic<bool> paced_{false};    // the main loop keeps its own refresh clock
  std::atomic<bool> lost_{false};     // the window went without the program

  // Main thread only.
  RefreshClock refresh_;
};

int Desktop::Run() {
  // SIGINT is this program's own: SDL would make it a quit event, and only
  // while its video is up.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchSigint();

  machine_.OnOutput([](const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  });
  machine_.OnModeSet([this](uint8_t) { OnModeSet(); });
  machine_.vga().OnRetrace([this](int64_t n) { OnRetrace(n); });

  std::thread program([this] { RunProgramThread(); });
  MainLoop();
  program.join();
  if (lost_) {
    window_.Abandon();
  } else {
    window_.Close();
    SDL_Quit();
  }
  std::fflush(stdout);
  if (LoadFailed()) {
    std::fprintf(stderr, "%s\n", convert::LoadFailureHint("picshow", picture_file_).c_str());
  }
  return handshake_.exit_code();
}

bool Desktop::LoadFailed() const {
  const std::string& out = machine_.output();
  const int code = handshake_.exit_code();
  return code >= 1 && code <= 3 &&
         out.compare(0, std::strlen(LoadFailurePrefix), LoadFailurePrefix) == 0;
}

void Desktop::RunProgramThread() {
  handshake_.End(
      host::RunReportingFault("picshow", [this] { return machine_.Run(RunProgram); }));
}

void Desktop::OnModeSet() {
  if (machine_.bios().InMode13h()) {
    if (showing_) return;
    // The program cannot go on without a screen: it ends here, before it
    // draws anything.
    if (!handshake_.AskForWindow()) machine_.Halt(host::kUnavailableExit);
    // Opening the window takes some tens of milliseconds, and the mode set
    // takes them here: the CRTC starts its first frame at the end of the
    // call, with the monitor there, so no retrace goes by unseen.
    machine_.vga().RestartFrame();
    showing_ = true;
    return;
  }
  if (!showing_) return;
  showing_ = false;
  handshake_.AskToClose();
}

void Desktop::OnRetrace(int64_t n) {
  // A PC whose monitor is gone would run on; this program has no other
  // screen, and ends as it does when no window can be opened.
  if (lost_) machine_.Halt(host::kUnavailableExit);
  if (!showing_ || !machine_.bios().InMode13h()) return;
  NoteTiming("retrace", n);
  const bool first = handshake_.PutScreen(machine_.vga(), n);
  // A renderer that waits for vsync presents as soon as a screen is there;
  // otherwise the main loop's own refresh clock picks the screen up, all
  // but the first, which is shown at once.
  if (!paced_ || first) handshake_.WakeMain();
}

void Desktop::MainLoop() {
  for (;;) {
    if (TakeSigint()) machine_.console().CtrlBreak();
    const Handshake::Turn turn = handshake_.Serve(*this, machine_.vga());
    if (turn == Handshake::Turn::kEnded) return;
    if (turn == Handshake::Turn::kNoWindow) continue;
    bool redraw = false;
    TakeEvents(redraw);
    CheckLost();
    if (window_.needs_pacing()) {
      // No vsync to wait for: the monitor's refreshes come from the clock,
      // which starts with the first screen, shown as soon as it exists.
      const auto now = RefreshClock::Clock::now();
      if (handshake_.FirstScreenWaiting()) {
        if (PresentNewest(redraw)) refresh_.Start(now, window_.refresh_hz());
        continue;
      }
      if (!refresh_.Due(now, window_.refresh_hz())) {
        if (redraw) PresentNewest(true);
        continue;
      }
    }
    PresentNewest(redraw);
  }
}

bool Desktop::OpenWindow() {
  std::string error;
  // SDL comes up with the window, so a run that never shows a picture
  // never touches it.
  NoteTiming("mode13h", 0);
  const bool ok = window_.Open(fullscreen_, error);
  NoteTiming("window", ok ? 1 : 0);
  paced_ = window_.needs_pacing();
  if (!ok) std::fprintf(stderr, "picshow: cannot open a window: %s\n", error.c_str());
  return ok;
}

void Desktop::TakeEvents(bool& redraw) {
  // Woken by each new screen, or by input.
  if (!window_.needs_pacing()) {
    events_.Wait(redraw);
    return;
  }
  // Paced by the clock: nothing is due before the next refresh, and input
  // can wait for it as a monitor's picture does (a refresh period at most,
  // SIGINT included). One look at the X connection a refresh, where
  // waiting in SDL for events would look many times.
  if (!handshake_.FirstScreenWaiting()) refresh_.SleepUntilNext();
  events_.Poll(redraw);
}

void Desktop::CheckLost() {
  if (lost_) return;
  const char* cause = window_.lost();
  if (cause == nullptr) return;
  std::fflush(stdout);
  std::fprintf(stderr, "picshow: lost the window: %s\n", cause);
  // The program thread ends at its next retrace.
  lost_ = true;
}

bool Desktop::PresentNewest(bool redraw) {
  const Screen* shown = handshake_.TakeNewest(redraw);
  if (shown == nullptr || lost_) return false;
  if (!window_.Present(shown->snapshot, redraw)) return false;
  NoteTiming("present", shown->retrace);
  return true;
}

}  // namespace

int RunDesktop(const DesktopOptions& options) {
  Desktop desktop(options);
  return desktop.Run();
}

}  // namespace desktop
