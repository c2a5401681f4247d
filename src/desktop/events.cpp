#include "desktop/events.h"

#include "desktop/keymap.h"
#include "desktop/x11.h"

namespace desktop {

void Events::Poll(bool& redraw) {
  SDL_Event e;
  SDL_PumpEvents();
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    Handle(e, redraw);
  }
}

void Events::Handle(const SDL_Event& e, bool& redraw) {
  switch (e.type) {
    case SDL_SYSWMEVENT:
      x11::NoteEvent(*e.syswm.msg);
      break;
    case SDL_QUIT:
      UserBreak();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        UserBreak();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        redraw = true;
      }
      break;
    case SDL_KEYDOWN:
      Key(e.key);
      break;
    case SDL_TEXTINPUT:
      Text(e.text.text);
      break;
    default:
      break;
  }
}

void Events::Key(const SDL_KeyboardEvent& key) {
  // Alt+Enter is the window's own, as in PC emulators: it switches between
  // the window and the whole screen, and the program never sees it.
  const SDL_Keycode sym = key.keysym.sym;
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0) {
    if (key.repeat == 0) {
      window_.ToggleFullscreen();
      fullscreen_ = window_.fullscreen();
    }
    return;
  }
  keys::Deliver(MapKeyDown(key.keysym.sym, key.keysym.mod), console_);
}

void Events::Text(const char* text) {
  uint8_t chars[sizeof(SDL_TextInputEvent::text)];
  const size_t n = MapText(text, chars, sizeof chars);
  for (size_t i = 0; i < n; ++i) console_.Type(chars[i]);
}

void Events::UserBreak() {
  // Closing the monitor of a PC would not stop its program; closing this
  // window is a console break, and the window goes at once.
  console_.CtrlBreak();
  window_.Hide();
}

}  // namespace desktop
