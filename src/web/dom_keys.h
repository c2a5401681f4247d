// The page's keys as the keys of src/keys: what a keydown event of the
// browser puts into DOS console input.
#pragma once

#include "keys/keys.h"

namespace web {

// A keydown: KeyboardEvent.key (the character the layout gives, with Shift
// applied, or the key's name such as "ArrowUp"), KeyboardEvent.code (the
// key's place on the keyboard, such as "KeyC"), and the modifiers held.
// A character arrives as one, in code page 437; Ctrl with a letter as its
// control code; function, cursor and editing keys as their scan codes;
// Ctrl-Break as a break. Modifiers and lock keys alone give nothing.
keys::KeyInput MapDomKey(const char* key, const char* code, keys::Modifiers mods);

}  // namespace web
