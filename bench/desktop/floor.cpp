// The desktop's floor: the least that any program must do to show the
// colour cycling in an X window, at the monitor's 60 Hz. A 320x200 frame of
// indices, the palette rotated by one place each refresh, the frame turned
// into pixels through it, sent to the X server in shared memory and scaled
// to the window by the server (RENDER, nearest filter). One round trip at
// the start; per frame only the requests and the server's completion event
// for the shared image, which must be read before it is written again.
// In a window wider than 4:3 the picture is 4:3 and centred, and the
// window's black background, which the server paints itself, is the bars.
//
//   picshow-bench-floor [SECONDS [WIDTH HEIGHT]]
//   (default: until killed, 960x720)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  const int window_width = argc > 3 ? std::atoi(argv[2]) : 960;
  const int window_height = argc > 3 ? std::atoi(argv[3]) : 720;
  if (window_width <= 0 || window_height <= 0) {
    std::fprintf(stderr, "picshow-bench-floor: bad window size\n");
    return 64;
  }
  // The 4:3 picture, as large as fits, centred.
  int picture_width = window_width;
  int picture_height = window_width * 3 / 4;
  if (picture_height > window_height) {
    picture_height = window_height;
    picture_width = window_height * 4 / 3;
  }
  const int picture_x = (window_width - picture_width) / 2;
  const int picture_y = (window_height - picture_height) / 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "picshow-bench-floor: no display\n");
    return 69;
  }
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, window_width,
                                       window_height, 0, 0, BlackPixel(d, screen));
  XStoreName(d, w, "picshow-bench-floor");
  XMapWindow(d, w);
  Visual* visual = DefaultVisual(d, screen);
  XShmSegmentInfo shm{};
  XImage* image =
      XShmCreateImage(d, visual, 24, ZPixmap, nullptr, &shm, kWidth, kHeight);
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight,
                     IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  XShmAttach(d, &shm);
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  const int completion = XShmGetEventBase(d) + ShmCompletion;

  const Pixmap pixmap = XCreatePixmap(d, w, kWidth, kHeight, 24);
  const GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XRenderPictFormat* format = XRenderFindVisualFormat(d, visual);
  const Picture source = XRenderCreatePicture(d, pixmap, format, 0, nullptr);
  const Picture target = XRenderCreatePicture(d, w, format, 0, nullptr);
  XRenderSetPictureFilter(d, source, FilterNearest, nullptr, 0);
  XTransform t{};
  t.matrix[0][0] = static_cast<XFixed>((int64_t{kWidth} << 16) / picture_width);
  t.matrix[1][1] = static_cast<XFixed>((int64_t{kHeight} << 16) / picture_height);
  t.matrix[2][2] = XDoubleToFixed(1);
  XRenderSetPictureTransform(d, source, &t);

  static uint8_t frame[kWidth * kHeight];
  for (int i = 0; i < kWidth * kHeight; ++i) frame[i] = static_cast<uint8_t>(i % 255 + 1);
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = (i << 16) | ((i / 2) << 8) | (i / 4);

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
  const auto start = Clock::now();
  auto next = start;
  bool in_flight = false;
  for (;;) {
    if (seconds > 0 && Clock::now() - start > std::chrono::duration<double>(seconds)) break;
    // The server has read the image since it was last sent.
    while (in_flight) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == completion) in_flight = false;
    }
    const uint32_t first = palette[1];
    for (int i = 1; i < 255; ++i) palette[i] = palette[i + 1];
    palette[255] = first;
    auto* pixels = reinterpret_cast<uint32_t*>(image->data);
    for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = palette[frame[i]];
    XShmPutImage(d, pixmap, gc, image, 0, 0, 0, 0, kWidth, kHeight, True);
    in_flight = true;
    XRenderComposite(d, PictOpSrc, source, None, target, 0, 0, 0, 0, picture_x, picture_y,
                     picture_width, picture_height);
    XFlush(d);
    next += period;
    std::this_thread::sleep_until(next);
  }
  XCloseDisplay(d);
  return 0;
}
