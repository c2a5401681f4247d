#include "desktop/desktop.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "desktop/events.h"
#include "desktop/sigint.h"
#include "desktop/window.h"
#include "frontend/live.h"
#include "sim/machine.h"

namespace desktop {
namespace {

sim::MachineOptions RealTime() {
  sim::MachineOptions o;
  o.real_time = true;
  return o;
}

// The SDL window as the show's monitor, and its keys as its keyboard.
class WindowPresenter : public frontend::Presenter {
 public:
  WindowPresenter(sim::Console& console, bool fullscreen)
      : console_(console), fullscreen_(fullscreen) {}

  bool Open() override {
    std::string error;
    // SDL comes up with the window, so a run that never shows a picture
    // never touches it.
    const bool ok = window_.Open(fullscreen_, error);
    if (!ok) std::fprintf(stderr, "picshow: cannot open a window: %s\n", error.c_str());
    return ok;
  }
  void Close() override { window_.Close(); }
  bool IsOpen() const override { return window_.is_open(); }
  bool PacesItself() const override { return !window_.needs_pacing(); }
  int refresh_hz() const override { return window_.refresh_hz(); }
  void Tick(frontend::Live&) override {
    if (TakeSigint()) console_.CtrlBreak();
  }
  void TakeEvents(bool& redraw) override { events_.Poll(redraw); }
  const char* Lost() const override { return window_.lost(); }
  bool Present(const screen::Snapshot& shown, bool redraw) override {
    return window_.Present(shown, redraw);
  }

  // After the run: a lost window is let go of without a word to SDL.
  void Finish(bool lost) {
    if (lost) {
      window_.Abandon();
      return;
    }
    window_.Close();
    SDL_Quit();
  }

 private:
  sim::Console& console_;
  // On the whole screen: at the start, and as Alt+Enter leaves it for the
  // next window the program opens.
  bool fullscreen_;
  Window window_;
  Events events_{window_, console_, fullscreen_};
};

}  // namespace

int RunDesktop(const DesktopOptions& options) {
  sim::Machine machine(RealTime());
  // Any decoding happens here, before the program's thread starts.
  convert::Offer offer;
  if (!options.picture_file.empty()) {
    offer = convert::OfferPicture(machine.files(), options.picture_file, options.choice);
    if (!offer.line.empty()) std::fprintf(stderr, "picshow: %s\n", offer.line.c_str());
    if (offer.refused != 0) return offer.refused;
  }
  // SIGINT is this program's own: SDL would make it a quit event, and only
  // while its video is up.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchSigint();

  WindowPresenter presenter(machine.console(), options.fullscreen);
  frontend::Live live(machine, presenter, "picshow");
  const frontend::End end = live.Run();
  presenter.Finish(live.lost());
  std::fflush(stdout);
  const std::string line = convert::EndLine("picshow", offer, end.code, machine.output());
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
  return end.code;
}

}  // namespace desktop
