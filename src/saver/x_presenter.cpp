/*
 * Shows the simulated monitor in an X window and turns window events, signals and elapsed time
 * into the end of a show. Start connects, chooses or creates the window and starts the scaler;
 * RunSaver does this once and keeps the presenter for all pictures. For each picture Open sets the
 * time for the closing key, Tick types it or stops the show, TakeEvents notes sizes and exposures,
 * and Present draws what changed. Signals and the close button meet in one flag, and the window's
 * loss is asked of xrender.
 */
#include "saver/x_presenter.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "host/exits.h"
#include "xrender/window_watch.h"

namespace saver {
namespace {

// Of a type that a signal handler may write while other code reads it. It is not cleared again, so
// a stop holds for every later picture too.
volatile sig_atomic_t stop_signal = 0;

extern "C" void OnStopSignal(int) { stop_signal = 1; }

// An X error other than the window's loss is a fault of this program,
// reported as Xlib would and ended with the display code.
extern "C" int OnOtherError(Display* display, XErrorEvent* error) {
  const int code = error->error_code;
  char text[256];
  XGetErrorText(display, code, text, sizeof text);
  std::fprintf(stderr, "picshow-saver: the X server refused a request: %s\n", text);
  // Flushed by hand because _exit does not flush stdio. _exit is used since an Xlib error handler
  // must not send requests to the display, which exit handlers might do.
  std::fflush(stderr);
  _exit(host::kUnavailableExit);
}

}  // namespace

void CatchStopSignals() {
  // Zeroed flags mean no SA_RESTART: a blocking call that can be interrupted returns early, and
  // the flag is seen sooner.
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool StopSignalled() { return stop_signal != 0; }

// The scaler goes before the connection it draws through, and the watch lets go of it before it is
// destroyed. A root or given window is left alone; our own is destroyed unless already gone, as
// that request would fail. Start's failures after connecting also rely on this cleanup.
XPresenter::~XPresenter() {
  if (display_ == nullptr) return;
  scaler_.Stop();
  xrender::WatchScaler(nullptr);
  if (own_window_ && xrender::LostWindow() == nullptr) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

bool XPresenter::Start(const Target& target, std::string& error) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    const char* name = XDisplayName(nullptr);
    error = name != nullptr && *name != 0 ? std::string("cannot open the display ") + name
                                          : "no display (DISPLAY is not set)";
    return false;
  }
  xrender::CatchErrors("picshow-saver", OnOtherError);
  xrender::WatchWindow(0);
  const int screen = DefaultScreen(display_);
  switch (target.kind) {
    case Target::Kind::kRoot:
      window_ = RootWindow(display_, screen);
      break;
    case Target::Kind::kGiven:
      window_ = target.id;
      break;
    case Target::Kind::kOwn: {
      const int w = screen::kShapeWidth * 3;
      const int h = screen::kShapeHeight * 3;
      window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, w, h, 0,
                                    BlackPixel(display_, screen), BlackPixel(display_, screen));
      own_window_ = true;
      XStoreName(display_, window_, "picshow-saver");
      // With this protocol the window manager sends a message on close, which TakeEvents handles,
      // instead of cutting the connection.
      delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
      XSetWMProtocols(display_, window_, &delete_window_, 1);
      XMapWindow(display_, window_);
      break;
    }
  }
  // Watched before the next request, the first to name a given window, so that a wrong id counts
  // as a lost window and not as a fault of the program.
  xrender::WatchWindow(window_);
  // The window's size and its end; another client's window takes these
  // events as well, and only these (its input is its owner's).
  XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
  XWindowAttributes attributes;
  // This waits for the server's reply, so an error from XSelectInput has arrived too by the time
  // LostWindow is asked below.
  if (!XGetWindowAttributes(display_, window_, &attributes)) {
    error = "no window " + std::to_string(window_) + " on the display";
    return false;
  }
  if (xrender::LostWindow() != nullptr) {
    error = "no window " + std::to_string(window_) + " on the display";
    return false;
  }
  size_ = {attributes.width, attributes.height};
  if (!scaler_.Start(display_, window_)) {
    error = "the window takes no 24-bit colour through RENDER";
    return false;
  }
  xrender::WatchScaler(&scaler_);
  return true;
}

bool XPresenter::Open() {
  open_ = true;
  opened_ = true;
  // The time counts from this call, so with five minutes the key comes five minutes after Open,
  // followed by the fade-out.
  key_at_ = std::chrono::steady_clock::now() + show_for_;
  key_sent_ = false;
  return true;
}

void XPresenter::Tick(frontend::Live& live) {
  // A stop types no key, so there is no fade-out; stopped_ keeps live.Stop to one call.
  if (StopSignalled() && !stopped_) {
    stopped_ = true;
    live.Stop(0);
    return;
  }
  // The picture's time is up: a key, as a user would press, and the show
  // fades out.
  if (open_ && !key_sent_ && std::chrono::steady_clock::now() >= key_at_) {
    live.machine().console().Type(' ');
    key_sent_ = true;
  }
}

void XPresenter::TakeEvents(bool& redraw) {
  // XPending does not block, so this takes what has arrived and returns. redraw is set but not
  // cleared here; that is the caller's part.
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    switch (e.type) {
      case DestroyNotify:
        xrender::NoteDestroyed(e.xdestroywindow.window);
        break;
      case ConfigureNotify:
        if (e.xconfigure.window == window_) {
          size_ = {e.xconfigure.width, e.xconfigure.height};
          redraw = true;
        }
        break;
      case Expose:
        redraw = true;
        break;
      case ClientMessage:
        // The close button of a window of our own.
        if (own_window_ && static_cast<Atom>(e.xclient.data.l[0]) == delete_window_) {
          // The same flag as a signal: the next Tick stops the show and RunSaver returns 0.
          stop_signal = 1;
        }
        break;
      default:
        break;
    }
  }
}

const char* XPresenter::Lost() const { return xrender::LostWindow(); }

bool XPresenter::Present(const screen::Snapshot& shown, bool redraw) {
  // Returns before Follow, so a change that could not be drawn still counts as one at the next
  // call.
  if (xrender::LostWindow() != nullptr || size_.w <= 0 || size_.h <= 0) return false;
  // shown_ keeps what the monitor now shows, copying only what changed.
  screen::Change change = shown_.Follow(shown);
  // Nothing has been uploaded yet, so the first picture goes out whole even if it equals the
  // initial contents of shown_.
  if (!shown_any_) change = {true, true};
  if (!change.any() && size_ == shown_size_ && !redraw) return false;
  // A new size or an exposure alone needs no upload: the scaler draws again from the picture it
  // already has.
  if (change.any()) {
    uint32_t colours[screen::kDacEntries];
    screen::DacColours(shown.dac.data(), colours);
    scaler_.Upload(shown.frame, colours);
  }
  scaler_.Draw(size_, screen::PictureRect(size_), redraw);
  shown_any_ = true;
  shown_size_ = size_;
  return true;
}

}  // namespace saver
