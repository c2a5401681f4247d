#include "desktop/x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/exits.h"

namespace desktop::x11 {
namespace {

// The watched window, and what the errors of its requests mean: globals,
// as Xlib's handlers are. One window at a time, set up on the main thread;
// the error handler may also run on the program's thread, where SDL sends
// its wake-up events to the window through a connection of its own.
bool watching = false;
std::atomic<XID> watched_window{0};
std::atomic<const char*> lost_cause{nullptr};
int (*earlier_error_handler)(Display*, XErrorEvent*) = nullptr;
// The scaler's server-side resources: their errors after the window went
// are expected too.
std::atomic<XID> scaler_ids[3] = {};
// RENDER's first error code, once the scaler has asked.
std::atomic<int> render_error_base{-1};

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

// The errors that a request naming a resource which is gone gets.
bool IsGone(const XErrorEvent& error) {
  const int code = error.error_code;
  const int render = render_error_base;
  return code == BadWindow || code == BadDrawable || code == BadPixmap ||
         (render >= 0 && code == render + BadPicture);
}

bool IsOurs(XID id) {
  if (id == 0) return false;
  if (id == watched_window) return true;
  for (const auto& s : scaler_ids) {
    if (s == id) return true;
  }
  return false;
}

// After the window was destroyed, every request that still names it, or a
// picture or pixmap drawn into it, fails. Those errors are the loss itself;
// any other goes to the handler that was there before (SDL's, which ends
// the program as Xlib does).
extern "C" int OnError(Display* display, XErrorEvent* error) {
  if (IsGone(*error) && IsOurs(error->resourceid)) {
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

struct Scaler::State {
  Display* display = nullptr;
  ::Window window = 0;
  Pixmap pixmap = 0;
  Picture source = 0;
  Picture target = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;         // the image is in shared memory...
  bool shared_pixmap = false;  // ...and the server draws from it directly
  Rect scaled{0, 0, 0, 0};  // the picture the source's transform is set for
  bool uploaded = false;
};

Scaler::Scaler() = default;
Scaler::~Scaler() { Stop(); }

namespace {

// Whether the server runs on this machine: only then can it attach shared
// memory. A forwarded display (ssh) has the extension and refuses.
bool LocalServer(Display* display) {
  const char* name = DisplayString(display);
  return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool attach_refused = false;

extern "C" int OnAttachError(Display*, XErrorEvent*) {
  attach_refused = true;
  return 0;
}

// Asks the server to attach the segment, and waits for its answer: a
// refusal is an X error, which here means only "no shared memory".
bool Attach(Display* display, XShmSegmentInfo& shm) {
  attach_refused = false;
  auto* const previous = XSetErrorHandler(OnAttachError);
  const bool sent = XShmAttach(display, &shm);
  XSync(display, False);
  XSetErrorHandler(previous);
  return sent && !attach_refused;
}

// The image that carries the frame to the server: in shared memory when the
// server is on this machine, so that sending it is one copy on the server's
// side.
XImage* CreateImage(Display* display, Visual* visual, int depth, XShmSegmentInfo& shm,
                    bool& shared) {
  shared = false;
  if (LocalServer(display) && XShmQueryExtension(display)) {
    XImage* image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm, kFrameWidth,
                                    kFrameHeight);
    if (image != nullptr) {
      shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kFrameHeight,
                         IPC_CREAT | 0600);
      if (shm.shmid >= 0) {
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        const bool attached = shm.shmaddr != reinterpret_cast<char*>(-1) && Attach(display, shm);
        // The segment goes once both sides have let go of it.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (attached) {
          shared = true;
          return image;
        }
        if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
      }
      image->data = nullptr;
      XDestroyImage(image);
    }
  }
  char* data = static_cast<char*>(std::malloc(size_t{kFrameWidth} * kFrameHeight * 4));
  if (data == nullptr) return nullptr;
  XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, data, kFrameWidth,
                               kFrameHeight, 32, 0);
  if (image == nullptr) std::free(data);
  return image;
}

}  // namespace

bool Scaler::Start(SDL_Window* window) {
  Stop();
  auto s = std::make_unique<State>();
  if (!X11Window(window, s->display, s->window)) return false;
  int event_base = 0;
  int error_base = 0;
  if (!XRenderQueryExtension(s->display, &event_base, &error_base)) return false;
  render_error_base = error_base;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(s->display, s->window, &attributes)) return false;
  const Visual* v = attributes.visual;
  // The colours go out as 0x00RRGGBB words. SDL gives its windows a
  // DirectColor visual where there is one, with a colormap that passes the
  // levels through (its gamma ramp), so they mean the same there.
  if (attributes.depth != 24 || (v->c_class != TrueColor && v->c_class != DirectColor) ||
      v->red_mask != 0xFF0000 ||
      v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
    return false;
  }
  XRenderPictFormat* format = XRenderFindVisualFormat(s->display, attributes.visual);
  if (format == nullptr) return false;
  s->image = CreateImage(s->display, attributes.visual, attributes.depth, s->shm, s->shared);
  if (s->image == nullptr) return false;
  if (s->image->bits_per_pixel != 32) {
    state_ = std::move(s);
    Stop();
    return false;
  }
  // A pixmap in the image's own shared memory spares the server a copy at
  // every present.
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  s->shared_pixmap = s->shared && XShmQueryVersion(s->display, &major, &minor, &pixmaps) &&
                     pixmaps && XShmPixmapFormat(s->display) == ZPixmap &&
                     s->image->bytes_per_line == kFrameWidth * 4;
  s->pixmap = s->shared_pixmap
                  ? XShmCreatePixmap(s->display, s->window, s->shm.shmaddr, &s->shm, kFrameWidth,
                                     kFrameHeight, attributes.depth)
                  : XCreatePixmap(s->display, s->window, kFrameWidth, kFrameHeight,
                                  attributes.depth);
  s->gc = XCreateGC(s->display, s->pixmap, 0, nullptr);
  s->source = XRenderCreatePicture(s->display, s->pixmap, format, 0, nullptr);
  s->target = XRenderCreatePicture(s->display, s->window, format, 0, nullptr);
  // Nearest neighbour: VGA pixels stay sharp blocks.
  XRenderSetPictureFilter(s->display, s->source, FilterNearest, nullptr, 0);
  scaler_ids[0] = s->pixmap;
  scaler_ids[1] = s->source;
  scaler_ids[2] = s->target;
  state_ = std::move(s);
  return true;
}

void Scaler::Stop() {
  if (!state_) return;
  State& s = *state_;
  if (s.target != 0) XRenderFreePicture(s.display, s.target);
  if (s.source != 0) XRenderFreePicture(s.display, s.source);
  if (s.gc != nullptr) XFreeGC(s.display, s.gc);
  if (s.pixmap != 0) XFreePixmap(s.display, s.pixmap);
  if (s.image != nullptr && s.shared) XShmDetach(s.display, &s.shm);
  // The errors of a lost window's resources come back while they are
  // still known as ours.
  XSync(s.display, False);
  for (auto& id : scaler_ids) id = 0;
  if (s.image != nullptr) {
    if (s.shared) {
      shmdt(s.shm.shmaddr);
      s.image->data = nullptr;
    }
    XDestroyImage(s.image);
  }
  state_.reset();
}

void Scaler::Upload(const screen::Frame& frame, const uint32_t* colours) {
  if (!state_) return;
  State& s = *state_;
  uint32_t pixels[screen::kDacEntries];
  for (int i = 0; i < screen::kDacEntries; ++i) pixels[i] = colours[i] & 0xFFFFFF;
  // The server has read the image since it was last written.
  screen::Colourise(frame.data(), kFrameWidth, kFrameHeight, pixels,
                    reinterpret_cast<uint32_t*>(s.image->data),
                    static_cast<size_t>(s.image->bytes_per_line), screen::Stores::kStreaming);
  if (s.shared_pixmap) {
    // The pixmap is the image.
  } else if (s.shared) {
    XShmPutImage(s.display, s.pixmap, s.gc, s.image, 0, 0, 0, 0, kFrameWidth, kFrameHeight,
                 False);
  } else {
    XPutImage(s.display, s.pixmap, s.gc, s.image, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
  }
  s.uploaded = true;
}

void Scaler::Draw(Size output, Rect picture) {
  if (!state_ || !state_->uploaded || picture.w <= 0 || picture.h <= 0) return;
  State& s = *state_;
  if (!(picture == s.scaled)) {
    // Window pixel (x, y) of the picture shows the frame pixel under
    // ((x + 0.5) * 320 / w, (y + 0.5) * 200 / h), in the server's 16.16
    // fixed point.
    XTransform t{};
    t.matrix[0][0] = static_cast<XFixed>((int64_t{kFrameWidth} << 16) / picture.w);
    t.matrix[1][1] = static_cast<XFixed>((int64_t{kFrameHeight} << 16) / picture.h);
    t.matrix[2][2] = XDoubleToFixed(1);
    XRenderSetPictureTransform(s.display, s.source, &t);
    s.scaled = picture;
  }
  const XRenderColor black{0, 0, 0, 0xFFFF};
  XRectangle drawn[4];
  int n = 0;
  for (const Rect& bar : Bars(output, picture)) {
    if (bar.w > 0 && bar.h > 0) {
      drawn[n++] = {static_cast<short>(bar.x), static_cast<short>(bar.y),
                    static_cast<unsigned short>(bar.w), static_cast<unsigned short>(bar.h)};
    }
  }
  if (n > 0) XRenderFillRectangles(s.display, PictOpSrc, s.target, &black, drawn, n);
  XRenderComposite(s.display, PictOpSrc, s.source, None, s.target, 0, 0, 0, 0, picture.x,
                   picture.y, picture.w, picture.h);
  // The shared image is written again at the next present: the server
  // must be done with it. An error of a lost window shows up here too.
  XSync(s.display, False);
}

}  // namespace desktop::x11
