#include "xrender/scaler.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/render.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace xrender {

struct Scaler::State {
  Display* display = nullptr;
  ::Window window = 0;
  Pixmap pixmap = 0;
  Picture source = 0;
  Picture target = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;              // the image is in shared memory
  // The request that last sent the shared image, whose completion event
  // says that the server has copied it (0: none outstanding).
  unsigned long sending = 0;
  screen::Rect scaled{0, 0, 0, 0};  // the picture the source's transform is set for
  screen::Size filled{0, 0};        // the window size the bars were filled for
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
    XImage* image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm,
                                    screen::kFrameWidth, screen::kFrameHeight);
    if (image != nullptr) {
      shm.shmid =
          shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * screen::kFrameHeight,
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
  char* data =
      static_cast<char*>(std::malloc(size_t{screen::kFrameWidth} * screen::kFrameHeight * 4));
  if (data == nullptr) return nullptr;
  XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, data, screen::kFrameWidth,
                               screen::kFrameHeight, 32, 0);
  if (image == nullptr) std::free(data);
  return image;
}

}  // namespace

bool Scaler::Start(Display* display, Window window) {
  Stop();
  auto s = std::make_unique<State>();
  s->display = display;
  s->window = window;
  int event_base = 0;
  int error_base = 0;
  if (!XRenderQueryExtension(s->display, &event_base, &error_base)) return false;
  render_error_base_ = error_base;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(s->display, s->window, &attributes)) return false;
  const Visual* v = attributes.visual;
  // The colours go out as 0x00RRGGBB words. SDL gives its windows a
  // DirectColor visual where there is one, with a colormap that passes the
  // levels through (its gamma ramp), so they mean the same there.
  if (attributes.depth != 24 || (v->c_class != TrueColor && v->c_class != DirectColor) ||
      v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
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
  // The server copies each present from the shared image into this pixmap
  // and says when it has (a completion event), so the image is written
  // again without a round trip. A pixmap in the shared memory itself would
  // spare that copy, but the server reads it at every draw, and nothing
  // tells when it is done short of asking.
  s->pixmap = XCreatePixmap(s->display, s->window, screen::kFrameWidth, screen::kFrameHeight,
                            attributes.depth);
  s->gc = XCreateGC(s->display, s->pixmap, 0, nullptr);
  s->source = XRenderCreatePicture(s->display, s->pixmap, format, 0, nullptr);
  s->target = XRenderCreatePicture(s->display, s->window, format, 0, nullptr);
  // Nearest neighbour: VGA pixels stay sharp blocks.
  XRenderSetPictureFilter(s->display, s->source, FilterNearest, nullptr, 0);
  state_ = std::move(s);
  return true;
}

bool Scaler::Owns(XID id) const {
  if (!state_ || id == 0) return false;
  return id == state_->pixmap || id == state_->source || id == state_->target;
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
  if (s.image != nullptr) {
    if (s.shared) {
      shmdt(s.shm.shmaddr);
      s.image->data = nullptr;
    }
    XDestroyImage(s.image);
  }
  state_.reset();
}

namespace {

// Waits until the server has copied the shared image out, which it says
// with the completion event of the request that sent it; by the time of the
// next present it has, as a rule, and nothing waits. Whoever reads the
// connection's events (SDL, the saver's loop) takes that event in passing,
// and Xlib then knows the request done; an error of that request would
// tell it as well.
void WaitUntilCopied(Display* display, unsigned long& sending) {
  if (sending == 0) return;
  XFlush(display);
  while (LastKnownRequestProcessed(display) < sending) {
    pollfd in{ConnectionNumber(display), POLLIN, 0};
    poll(&in, 1, -1);
    XEventsQueued(display, QueuedAfterReading);
  }
  sending = 0;
}

}  // namespace

void Scaler::Upload(const screen::Frame& frame, const uint32_t* colours) {
  if (!state_) return;
  State& s = *state_;
  uint32_t pixels[screen::kDacEntries];
  for (int i = 0; i < screen::kDacEntries; ++i) pixels[i] = colours[i] & 0xFFFFFF;
  if (s.shared) WaitUntilCopied(s.display, s.sending);
  screen::Colourise(frame.data(), screen::kFrameWidth, screen::kFrameHeight, pixels,
                    reinterpret_cast<uint32_t*>(s.image->data),
                    static_cast<size_t>(s.image->bytes_per_line), screen::Stores::kStreaming);
  if (s.shared) {
    s.sending = NextRequest(s.display);
    XShmPutImage(s.display, s.pixmap, s.gc, s.image, 0, 0, 0, 0, screen::kFrameWidth,
                 screen::kFrameHeight, True);
  } else {
    // Xlib copies the image into its request at once.
    XPutImage(s.display, s.pixmap, s.gc, s.image, 0, 0, 0, 0, screen::kFrameWidth,
              screen::kFrameHeight);
  }
  s.uploaded = true;
}

void Scaler::Draw(screen::Size output, screen::Rect picture, bool whole) {
  if (!state_ || !state_->uploaded || picture.w <= 0 || picture.h <= 0) return;
  State& s = *state_;
  if (!(picture == s.scaled)) {
    // Window pixel (x, y) of the picture shows the frame pixel under
    // ((x + 0.5) * 320 / w, (y + 0.5) * 200 / h), in the server's 16.16
    // fixed point.
    XTransform t{};
    t.matrix[0][0] = static_cast<XFixed>((int64_t{screen::kFrameWidth} << 16) / picture.w);
    t.matrix[1][1] = static_cast<XFixed>((int64_t{screen::kFrameHeight} << 16) / picture.h);
    t.matrix[2][2] = XDoubleToFixed(1);
    XRenderSetPictureTransform(s.display, s.source, &t);
    s.scaled = picture;
  }
  // The bars keep their black until the window changes: filling them at
  // every present would cost the server as much as the picture on a wide
  // screen.
  if (whole || !(output == s.filled)) {
    const XRenderColor black{0, 0, 0, 0xFFFF};
    XRectangle drawn[4];
    int n = 0;
    for (const screen::Rect& bar : screen::Bars(output, picture)) {
      if (bar.w > 0 && bar.h > 0) {
        drawn[n++] = {static_cast<short>(bar.x), static_cast<short>(bar.y),
                      static_cast<unsigned short>(bar.w), static_cast<unsigned short>(bar.h)};
      }
    }
    if (n > 0) XRenderFillRectangles(s.display, PictOpSrc, s.target, &black, drawn, n);
    s.filled = output;
  }
  XRenderComposite(s.display, PictOpSrc, s.source, None, s.target, 0, 0, 0, 0, picture.x, picture.y,
                   picture.w, picture.h);
  // No round trip: an error of a lost window comes with the events.
  XFlush(s.display);
}

bool IsWindowGoneError(const XErrorEvent& error, XID window, const Scaler* scaler) {
  const int code = error.error_code;
  const int render = scaler != nullptr ? scaler->render_error_base() : -1;
  const bool gone = code == BadWindow || code == BadDrawable || code == BadPixmap ||
                    (render >= 0 && code == render + BadPicture);
  const XID id = error.resourceid;
  return gone && id != 0 && (id == window || (scaler != nullptr && scaler->Owns(id)));
}

}  // namespace xrender
