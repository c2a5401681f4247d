// What a key typed into the window puts into DOS console input, the way the
// PC's keyboard BIOS and DOS deliver it: a character, or 00h followed by the
// key's scan code for function, cursor and editing keys.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstddef>
#include <cstdint>

namespace desktop {

struct KeyInput {
  enum class Kind : uint8_t {
    kNothing,   // a modifier or lock key alone, or a key that gives no character
    kChar,      // one character: code
    kExtended,  // 00h, then the scan code: code
    kBreak,     // Ctrl-Break
  };
  Kind kind = Kind::kNothing;
  uint8_t code = 0;

  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// A key press. Printable characters give nothing here unless Ctrl is held:
// they arrive as text (MapText), already shaped by the keyboard layout and
// Shift. mod is SDL's modifier state (KMOD_*).
KeyInput MapKeyDown(SDL_Keycode key, uint16_t mod);

// Text typed into the window (UTF-8), as the characters of code page 437
// that DOS would deliver. Writes at most capacity characters to out and
// returns how many; characters that code page 437 lacks are left out.
size_t MapText(const char* utf8, uint8_t* out, size_t capacity);

}  // namespace desktop
