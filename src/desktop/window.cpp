#include "desktop/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "desktop/view.h"

namespace desktop {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Brings up SDL's video on a real display. Unless SDL_VIDEODRIVER names a
// driver, only the drivers that reach a screen are tried: an X server, a
// Wayland compositor, or the console's display through KMS. SDL would
// otherwise fall back to its offscreen driver and show the picture to
// nobody.
bool StartVideo(std::string& error) {
  if (!Env("SDL_VIDEODRIVER").empty()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) {
      error = "no display (DISPLAY is not set; SDL: " + error + ")";
    }
    return false;
  }
  std::string first_error;
  const std::string display = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  const struct {
    const char* driver;
    bool wanted;
  } candidates[] = {
      {"x11", !display.empty()},
      {"wayland", !wayland.empty()},
      {"KMSDRM", true},
  };
  for (const auto& c : candidates) {
    if (!c.wanted) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (first_error.empty()) first_error = SDL_GetError();
  }
  if (!display.empty()) {
    error = "display " + display + ": " + first_error;
  } else if (!wayland.empty()) {
    error = "Wayland display " + wayland + ": " + first_error;
  } else {
    error = "no display (DISPLAY is not set, and no console display: " + first_error + ")";
  }
  return false;
}

Size DefaultSize() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {kShapeWidth * 2, kShapeHeight * 2};
  return DefaultWindowSize({usable.w, usable.h});
}

// Whether OpenGL here runs on a graphics card. Mesa's software rasterizers
// (llvmpipe, softpipe, swrast; the only OpenGL an X server without a card
// offers) would burn a dozen threads to scale 64000 pixels, so without a
// card the X server scales the frame, or SDL's software renderer does. A card
// shows up as a DRM device (or NVIDIA's own); with one, OpenGL is tested on
// a small hidden window, as SDL itself does, since an X server such as
// Xvfb may still offer only software OpenGL.
bool HasGraphicsCard() {
  if (access("/dev/dri", F_OK) != 0 && access("/dev/nvidia0", F_OK) != 0) return false;
  SDL_Window* probe =
      SDL_CreateWindow("OpenGL test", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return false;
  bool card = false;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name =
        get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
    if (name != nullptr) {
      const std::string renderer = name;
      card = renderer.find("llvmpipe") == std::string::npos &&
             renderer.find("softpipe") == std::string::npos &&
             renderer.find("Software Rasterizer") == std::string::npos &&
             renderer.find("swrast") == std::string::npos;
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return card;
}

// SDL's renderers act on a new window size as the event comes, before the
// program sees it: the software renderer asks for a surface of that size
// at once. An event filter runs before them; a size over the bound never
// reaches them, and Present brings the window back within it.
int DropOversize(void*, SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return 1;
  if (e->window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
      e->window.event != SDL_WINDOWEVENT_RESIZED) {
    return 1;
  }
  return e->window.data1 <= kLargestWindow && e->window.data2 <= kLargestWindow;
}

}  // namespace

bool Window::Open(bool fullscreen, std::string& error) {
  if (window_ != nullptr) return true;
  if (!StartVideo(error)) return false;
  // Nearest-neighbour scaling: VGA pixels stay sharp blocks.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // SDL_RENDER_DRIVER, when set, picks a renderer; otherwise a graphics card
  // gets one.
  const bool use_renderer = !Env("SDL_RENDER_DRIVER").empty() || HasGraphicsCard();
  // SDL's software renderer draws into the window's surface: shared memory
  // with the X server, not a texture of another renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const Size size = DefaultSize();
  window_ = SDL_CreateWindow("picshow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_hz_ = mode.refresh_rate;
  }
  SDL_SetEventFilter(DropOversize, nullptr);
  if (use_renderer) CreateRenderer(SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // A window manager keeps the window within the bound; a client that
  // resizes it regardless meets BringWithinBounds.
  SDL_SetWindowMaximumSize(window_, kLargestWindow, kLargestWindow);
  x11::WatchWindow(window_);
  server_scales_ = renderer_ == nullptr && scaler_.Start(window_);
  if (renderer_ == nullptr && !server_scales_ && !CreateRenderer(SDL_RENDERER_SOFTWARE)) {
    error = SDL_GetError();
    Close();
    return false;
  }
  hidden_ = false;
  shown_any_ = false;
  fullscreen_ = false;
  if (fullscreen) SetFullscreen(true);
  SDL_RaiseWindow(window_);
  return true;
}

bool Window::CreateRenderer(uint32_t flags) {
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  if (renderer_ == nullptr) return false;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kFrameWidth, kFrameHeight);
  if (texture_ == nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }
  SDL_RendererInfo info;
  vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  return true;
}

void Window::ToggleFullscreen() {
  if (window_ == nullptr || hidden_) return;
  SetFullscreen(!fullscreen_);
}

void Window::SetFullscreen(bool on) {
  if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  }
  // The desktop's own mode, no mode switch: a window over the whole screen,
  // which the window manager keeps above the panels. The picture is drawn
  // into it as into any window size, 4:3 and centred with black around it.
  // With no window manager to ask, the window covers the screen by its own
  // place and size.
  const bool by_itself = x11::WithoutWindowManager(window_);
  SDL_Rect screen{0, 0, 0, 0};
  if (on && by_itself) {
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen) != 0) {
      return;
    }
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
  } else if (!by_itself &&
             SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return;
  }
  fullscreen_ = on;
  if (!on) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
}

void Window::Close() {
  scaler_.Stop();
  server_scales_ = false;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  vsync_ = false;
  window_ = nullptr;
  hidden_ = false;
}

void Window::Abandon() {
  scaler_.Stop();
  server_scales_ = false;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void Window::Hide() {
  if (window_ == nullptr) return;
  SDL_HideWindow(window_);
  hidden_ = true;
}

const char* Window::lost() const { return window_ != nullptr ? x11::LostCause() : nullptr; }

bool Window::BringWithinBounds() {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= kLargestWindow && h <= kLargestWindow) return true;
  SDL_SetWindowSize(window_, std::min(w, kLargestWindow), std::min(h, kLargestWindow));
  return false;
}

bool Window::Present(const screen::Snapshot& snapshot, bool redraw) {
  if (window_ == nullptr || hidden_ || lost() != nullptr) return false;
  // Before anything asks SDL for a surface or an output of the window's
  // size.
  if (!BringWithinBounds()) return false;
  Size size{0, 0};
  SDL_GetWindowSize(window_, &size.w, &size.h);
  // shown_ keeps what the monitor now shows, copying only what changed.
  screen::Change change = shown_.Follow(snapshot);
  if (!shown_any_) change = {true, true};
  if (!change.any() && size == shown_size_ && !redraw) return false;
  // The palette is applied here, when the frame is shown.
  uint32_t colours[screen::kDacEntries];
  screen::DacColours(snapshot.dac.data(), colours);
  if (renderer_ != nullptr) {
    PresentWithRenderer(colours, snapshot.frame);
  } else {
    // The server keeps the picture: a new size or lost contents need only
    // a new drawing.
    if (change.any()) scaler_.Upload(snapshot.frame, colours);
    scaler_.Draw(size, PictureRect(size), redraw);
  }
  shown_any_ = true;
  shown_size_ = size;
  return true;
}

void Window::PresentWithRenderer(const uint32_t* colours, const screen::Frame& frame) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  screen::Colourise(frame.data(), kFrameWidth, kFrameHeight, colours,
                    static_cast<uint32_t*>(pixels), static_cast<size_t>(pitch));
  SDL_UnlockTexture(texture_);

  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Rect r = PictureRect({w, h});
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

}  // namespace desktop
