#include "desktop/x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

#include "xrender/scaler.h"
#include "xrender/window_watch.h"

namespace desktop::x11 {
namespace {

bool X11Window(SDL_Window* window, Display*& display, ::Window& x_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  x_window = info.info.x11.window;
  return display != nullptr && x_window != 0;
}

}  // namespace

void WatchWindow(SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  if (!X11Window(window, display, x_window)) return;
  // Errors other than the window's loss go to SDL's handler, which ends
  // the program as Xlib does.
  xrender::CatchErrors("picshow", nullptr);
  xrender::WatchWindow(x_window);
  // DestroyNotify comes to SDL as an X event it has no use for; this passes
  // it on.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool WithoutWindowManager(SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  if (!X11Window(window, display, x_window)) return false;
  // A conforming window manager keeps this property on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &items, &after, &data);
  if (data != nullptr) XFree(data);
  return status != Success || type != XA_WINDOW || items == 0;
}

void NoteEvent(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = message.msg.x11.event;
  if (e.type == DestroyNotify) xrender::NoteDestroyed(e.xdestroywindow.window);
}

const char* LostCause() { return xrender::LostWindow(); }

struct ServerScaling::Impl {
  xrender::Scaler scaler;
};

ServerScaling::ServerScaling() : impl_(std::make_unique<Impl>()) {}
ServerScaling::~ServerScaling() { Stop(); }

bool ServerScaling::Start(SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  if (!X11Window(window, display, x_window) || !impl_->scaler.Start(display, x_window)) {
    return false;
  }
  xrender::WatchScaler(&impl_->scaler);
  return true;
}

void ServerScaling::Stop() {
  // The errors of a lost window's resources come back while they are
  // still known as ours.
  impl_->scaler.Stop();
  if (xrender::WatchedScaler() == &impl_->scaler) xrender::WatchScaler(nullptr);
}

void ServerScaling::Upload(const screen::Frame& frame, const uint32_t* colours) {
  impl_->scaler.Upload(frame, colours);
}

void ServerScaling::Draw(screen::Size output, screen::Rect picture, bool whole) {
  impl_->scaler.Draw(output, picture, whole);
}

}  // namespace desktop::x11
