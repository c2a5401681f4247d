// What the window needs of the X server beneath SDL, when there is one: the
// window's X window for the server's scaling (xrender/scaler.h), and word
// of a lost display.
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "screen/layout.h"
#include "screen/screen.h"

namespace desktop::x11 {

// From now on, for the X window of window (nothing for another video
// driver):
//   - should the connection to the X server break, one line on standard
//     error names the display and the program ends at once with
//     host::kUnavailableExit: nothing can be shown or closed any more;
//   - should another client destroy the window, LostCause() names that, and
//     the errors of the requests that still name the window are not fatal.
void WatchWindow(SDL_Window* window);
// Whether window is on an X server with no window manager that follows the
// desktop conventions (EWMH), so that nobody would act on a request for
// the whole screen: the program then places the window itself.
bool WithoutWindowManager(SDL_Window* window);
// Takes note of an X event that SDL passes on (SDL_SYSWMEVENT).
void NoteEvent(const SDL_SysWMmsg& message);
// Why the watched window is gone, or nullptr while it stands.
const char* LostCause();

// The frame scaled by the X server beneath the window (xrender/scaler.h),
// with the errors of its resources after the window went taken as the
// window's loss. Without X11 in the build (no_x11.cpp), or on another video
// driver, Start says no.
class ServerScaling {
 public:
  ServerScaling();
  ~ServerScaling();
  ServerScaling(const ServerScaling&) = delete;
  ServerScaling& operator=(const ServerScaling&) = delete;

  bool Start(SDL_Window* window);
  void Stop();
  // As xrender::Scaler's.
  void Upload(const screen::Frame& frame, const uint32_t* colours);
  void Draw(screen::Size output, screen::Rect picture, bool whole);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace desktop::x11
