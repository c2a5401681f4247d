// The SDL window that stands for the VGA monitor while mode 13h is set.
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "desktop/view.h"
#include "desktop/x11.h"
#include "screen/screen.h"

namespace desktop {

class Window {
 public:
  Window() = default;
  ~Window() { Close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Brings up SDL's video and opens the window at its default size, on the
  // whole screen when fullscreen. On failure returns false with the cause
  // in error and leaves nothing open.
  bool Open(bool fullscreen, std::string& error);
  // Between the window and the whole screen, either way (Alt+Enter). Back
  // from the whole screen, the window has the size and place it had.
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  // Closes the window; SDL's video stays up for a later Open.
  void Close();
  // After the window was lost: lets go of it without a word to SDL, which
  // would still name it in requests whose errors come back as fatal once
  // SDL's video has ended. The process is about to end.
  void Abandon();
  // Takes the window off the screen at once, as when the user closed it.
  void Hide();
  bool is_open() const { return window_ != nullptr; }
  bool hidden() const { return hidden_; }
  uint32_t id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

  // Shows snapshot: the frame through its DAC, scaled to the window with bars
  // where the proportions leave room. On a graphics card this waits for
  // the monitor's vsync. Sends nothing when the screen and the window's
  // size are as at the last present, unless redraw (the window's contents
  // were lost). A window over kLargestWindow in either direction is
  // brought back within it, and nothing is drawn at the larger size.
  // Returns whether anything was sent.
  bool Present(const screen::Snapshot& snapshot, bool redraw);

  // Why the window is gone although the program did not close it (another
  // client destroyed it), or nullptr.
  const char* lost() const;

  // True when Present does not wait for the monitor by itself: the caller
  // paces presents at refresh_hz().
  bool needs_pacing() const { return !vsync_; }
  int refresh_hz() const { return refresh_hz_; }

 private:
  bool BringWithinBounds();
  void SetFullscreen(bool on);
  bool CreateRenderer(uint32_t flags);
  void PresentWithRenderer(const uint32_t* colours, const screen::Frame& frame);

  SDL_Window* window_ = nullptr;
  // A graphics card scales the frame: a streaming texture and a renderer
  // that presents at vsync. Without one, an X server with RENDER scales
  // the frame itself, and otherwise SDL's software renderer does.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  x11::ServerScaling scaler_;
  bool server_scales_ = false;
  bool vsync_ = false;  // Present waits for the monitor's refresh
  int refresh_hz_ = 60;
  bool hidden_ = false;
  // On the whole screen, and the window's place and size to go back to.
  bool fullscreen_ = false;
  Rect windowed_{0, 0, 0, 0};
  // What the window shows: the snapshot of the last present and the size it
  // was drawn at (valid once shown_any_).
  bool shown_any_ = false;
  Size shown_size_{0, 0};
  screen::Snapshot shown_;
};

}  // namespace desktop
