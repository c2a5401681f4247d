// SDL's keys as the keys of src/keys: what a key typed into the window puts
// into DOS console input.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

#include "keys/keys.h"

namespace desktop {

using keys::KeyInput;
using keys::MapText;

// A key press. Printable characters give nothing here unless Ctrl is held:
// they arrive as text (MapText), already shaped by the keyboard layout and
// Shift. mod is SDL's modifier state (KMOD_*).
KeyInput MapKeyDown(SDL_Keycode key, uint16_t mod);

}  // namespace desktop
