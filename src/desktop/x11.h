// What the window needs of the X server beneath SDL, when there is one: the
// picture scaled by the server (RENDER), and word of a lost display.
// Main thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "desktop/view.h"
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

// The frame's 320x200 pixels sent to the X server through the palette, and
// scaled to the window by the server itself (RENDER's transform with its
// nearest filter): a present sends 256 KB whatever the size of the window.
class Scaler {
 public:
  Scaler();
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  // Prepares to draw into window. False, with nothing held, when it is not
  // on an X server with RENDER or its visual does not take 24-bit colour in
  // 32-bit pixels.
  bool Start(SDL_Window* window);
  // Gives back what Start took; the window stays.
  void Stop();

  // Sends the frame through colours (0xAARRGGBB, see screen::DacColours)
  // to the server, which keeps it for Draw.
  void Upload(const screen::Frame& frame, const uint32_t* colours);
  // Draws what was last uploaded into picture within a window of size
  // output, the rest black, and waits until the server has done it.
  void Draw(Size output, Rect picture);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace desktop::x11
