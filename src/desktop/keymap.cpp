/*
 * Turns an SDL key press into console input in two steps: the key code is first reduced to a key
 * of src/keys, then keys::MapKey combines that with the held modifiers. Letters are computed and
 * other keys looked up in tables, the keypad's only while Num Lock is off. No state is kept
 * between presses.
 */
#include "desktop/keymap.h"

namespace desktop {
namespace {

using keys::Key;

constexpr struct {
  SDL_Keycode sdl;
  Key key;
} kNamedKeys[] = {
    {SDLK_RETURN, Key::kEnter},     {SDLK_KP_ENTER, Key::kEnter},
    {SDLK_ESCAPE, Key::kEscape},    {SDLK_BACKSPACE, Key::kBackspace},
    {SDLK_TAB, Key::kTab},          {SDLK_F1, Key::kF1},
    {SDLK_F2, Key::kF2},            {SDLK_F3, Key::kF3},
    {SDLK_F4, Key::kF4},            {SDLK_F5, Key::kF5},
    {SDLK_F6, Key::kF6},            {SDLK_F7, Key::kF7},
    {SDLK_F8, Key::kF8},            {SDLK_F9, Key::kF9},
    {SDLK_F10, Key::kF10},          {SDLK_F11, Key::kF11},
    {SDLK_F12, Key::kF12},          {SDLK_HOME, Key::kHome},
    {SDLK_UP, Key::kUp},            {SDLK_PAGEUP, Key::kPageUp},
    {SDLK_LEFT, Key::kLeft},        {SDLK_RIGHT, Key::kRight},
    {SDLK_END, Key::kEnd},          {SDLK_DOWN, Key::kDown},
    {SDLK_PAGEDOWN, Key::kPageDown}, {SDLK_INSERT, Key::kInsert},
    {SDLK_DELETE, Key::kDelete},    {SDLK_PAUSE, Key::kPause},
    {SDLK_SCROLLLOCK, Key::kScrollLock},
};

// The keypad with Num Lock off: the editing keys again. With Num Lock on
// its digits arrive as text.
constexpr struct {
  SDL_Keycode sdl;
  Key key;
} kKeypad[] = {
    {SDLK_KP_7, Key::kHome}, {SDLK_KP_8, Key::kUp},    {SDLK_KP_9, Key::kPageUp},
    {SDLK_KP_4, Key::kLeft}, {SDLK_KP_6, Key::kRight}, {SDLK_KP_1, Key::kEnd},
    {SDLK_KP_2, Key::kDown}, {SDLK_KP_3, Key::kPageDown}, {SDLK_KP_0, Key::kInsert},
    {SDLK_KP_PERIOD, Key::kDelete},
};

Key ToKey(SDL_Keycode sdl, uint16_t mod) {
  if (sdl >= SDLK_a && sdl <= SDLK_z) {
    // SDL's letter codes are consecutive, so c, two after a, gives kA + 2. Key's letters must stay
    // consecutive and in the same order.
    return static_cast<Key>(static_cast<int>(Key::kA) + (sdl - SDLK_a));
  }
  for (const auto& k : kNamedKeys) {
    if (k.sdl == sdl) return k.key;
  }
  // The keypad's Enter is in kNamedKeys, so it works whatever Num Lock says.
  if (!(mod & KMOD_NUM)) {
    for (const auto& k : kKeypad) {
      if (k.sdl == sdl) return k.key;
    }
  }
  // With Num Lock on, keypad 7 ends up here.
  return Key::kOther;
}

}  // namespace

KeyInput MapKeyDown(SDL_Keycode key, uint16_t mod) {
  keys::Modifiers mods;
  mods.shift = (mod & KMOD_SHIFT) != 0;
  mods.ctrl = (mod & KMOD_CTRL) != 0;
  mods.alt = (mod & KMOD_ALT) != 0;
  return keys::MapKey(ToKey(key, mod), mods);
}

}  // namespace desktop
