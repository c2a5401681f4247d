// The frame's 320x200 pixels sent to an X server through the DAC's colours,
// and scaled to the window by the server itself (RENDER's transform with
// its nearest filter): a present sends 256 KB whatever the size of the
// window, in shared memory when the server is on this machine. For every
// front-end that draws into an X window, the desktop's beneath SDL and the
// screensaver's. One thread at a time.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "screen/layout.h"
#include "screen/screen.h"

namespace xrender {

class Scaler {
 public:
  Scaler();
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  // Prepares to draw into window on display. False, with nothing held, when
  // the server lacks RENDER or the window's visual does not take 24-bit
  // colour in 32-bit pixels.
  bool Start(Display* display, Window window);
  // Gives back what Start took, and waits for the server's answer; the
  // window stays.
  void Stop();
  bool started() const { return state_ != nullptr; }

  // Whether id is one of the server's resources that this scaler made: the
  // errors of requests that name them, after the window went, are the
  // window's loss.
  bool Owns(XID id) const;
  // RENDER's first error code, or -1 before Start asked for it.
  int render_error_base() const { return render_error_base_; }

  // Sends the frame through colours (0xAARRGGBB, see screen::DacColours)
  // to the server, which keeps it for Draw.
  void Upload(const screen::Frame& frame, const uint32_t* colours);
  // Draws what was last uploaded into picture within a window of size
  // output, and sends it without waiting for the server. The rest of the window
  // is filled black when its size changed since the last draw, or when
  // whole (the window lost what it showed).
  void Draw(screen::Size output, screen::Rect picture, bool whole);

 private:
  struct State;
  std::unique_ptr<State> state_;
  int render_error_base_ = -1;
};

// Whether error is what a request gets that names window, or a resource of
// scaler (may be null) drawn into it, once the window is gone: the window's
// loss, not a fault.
bool IsWindowGoneError(const XErrorEvent& error, XID window, const Scaler* scaler);

}  // namespace xrender
