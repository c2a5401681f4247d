#include "desktop/x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/exits.h"
#include "xrender/scaler.h"

namespace desktop::x11 {
namespace {

// The watched window, and what the errors of its requests mean: globals,
// as Xlib's handlers are. One window at a time, on the main thread.
bool watching = false;
std::atomic<XID> watched_window{0};
std::atomic<const char*> lost_cause{nullptr};
int (*earlier_error_handler)(Display*, XErrorEvent*) = nullptr;
// The scaler drawing into the window: the errors of its server-side
// resources after the window went are expected too.
const xrender::Scaler* watched_scaler = nullptr;

constexpr const char* kDestroyed = "the window was destroyed by another X client";

// A broken connection cannot be recovered from, and Xlib ends the process
// after this handler returns (with 1, the code of a picture that cannot be
// opened): the line and the program's own code come first.
extern "C" int OnIoError(Display* display) {
  std::fflush(stdout);
  std::fprintf(stderr, "picshow: lost the display %s: the connection to the X server is gone\n",
               DisplayString(display));
  std::fflush(stderr);
  _exit(host::kUnavailableExit);
}

// After the window was destroyed, every request that still names it, or a
// picture or pixmap drawn into it, fails. Those errors are the loss itself;
// any other goes to the handler that was there before (SDL's, which ends
// the program as Xlib does).
extern "C" int OnError(Display* display, XErrorEvent* error) {
  if (xrender::IsWindowGoneError(*error, watched_window, watched_scaler)) {
    const char* none = nullptr;
    lost_cause.compare_exchange_strong(none, kDestroyed);
    return 0;
  }
  return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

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
  XSetIOErrorHandler(OnIoError);
  if (!watching) earlier_error_handler = XSetErrorHandler(OnError);
  watching = true;
  watched_window = x_window;
  lost_cause = nullptr;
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
  if (e.type == DestroyNotify && e.xdestroywindow.window == watched_window &&
      watched_window != 0) {
    const char* none = nullptr;
    lost_cause.compare_exchange_strong(none, kDestroyed);
  }
}

const char* LostCause() { return lost_cause; }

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
  watched_scaler = &impl_->scaler;
  return true;
}

void ServerScaling::Stop() {
  // The errors of a lost window's resources come back while they are
  // still known as ours.
  impl_->scaler.Stop();
  if (watched_scaler == &impl_->scaler) watched_scaler = nullptr;
}

void ServerScaling::Upload(const screen::Frame& frame, const uint32_t* colours) {
  impl_->scaler.Upload(frame, colours);
}

void ServerScaling::Draw(screen::Size output, screen::Rect picture, bool whole) {
  impl_->scaler.Draw(output, picture, whole);
}

}  // namespace desktop::x11
