// What the window's events do: keys and typed text go to the simulated
// PC's console, Alt+Enter switches the whole screen, closing the window is
// a console break, the X server's own events go to x11, and an exposed or
// resized window asks for a redraw.
#pragma once

#include <SDL2/SDL.h>

#include "desktop/window.h"
#include "sim/console.h"

namespace desktop {

class Events {
 public:
  // fullscreen follows Alt+Enter, for the next window the program opens.
  Events(Window& window, sim::Console& console, bool& fullscreen)
      : window_(window), console_(console), fullscreen_(fullscreen) {}

  // Handles the events that are there, without waiting.
  void Poll(bool& redraw);

 private:
  void Handle(const SDL_Event& e, bool& redraw);
  void Key(const SDL_KeyboardEvent& key);
  void Text(const char* text);
  void UserBreak();

  Window& window_;
  sim::Console& console_;
  bool& fullscreen_;
};

}  // namespace desktop
