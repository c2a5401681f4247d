// SDL's keys as the keys of src/keys: which key an SDL key code stands for,
// with which modifiers held. What each of those keys then gives is the key
// table's own test (tests/keys).
#include <gtest/gtest.h>

#include <string>

#include "desktop/keymap.h"

namespace desktop {
namespace {

using keys::Key;

constexpr keys::Modifiers kNone{};
constexpr keys::Modifiers kShift{true, false, false};
constexpr keys::Modifiers kCtrl{false, true, false};
constexpr keys::Modifiers kAlt{false, false, true};
constexpr keys::Modifiers kCtrlShift{true, true, false};

// What the desktop must deliver for an SDL key: what src/keys gives for key
// with mods held.
KeyInput As(Key key, keys::Modifiers mods = kNone) { return keys::MapKey(key, mods); }

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  uint16_t mod;
  KeyInput expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeys[] = {
    // Keys with a character of their own.
    {"Enter", SDLK_RETURN, 0, As(Key::kEnter)},
    {"KeypadEnter", SDLK_KP_ENTER, 0, As(Key::kEnter)},
    {"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, As(Key::kEnter, kCtrl)},
    {"Esc", SDLK_ESCAPE, 0, As(Key::kEscape)},
    {"Backspace", SDLK_BACKSPACE, 0, As(Key::kBackspace)},
    {"Tab", SDLK_TAB, 0, As(Key::kTab)},
    {"ShiftTab", SDLK_TAB, KMOD_LSHIFT, As(Key::kTab, kShift)},
    // Ctrl with a letter, Shift or not, either Ctrl key.
    {"CtrlA", SDLK_a, KMOD_LCTRL, As(Key::kA, kCtrl)},
    {"CtrlC", SDLK_c, KMOD_RCTRL, As(Key::kC, kCtrl)},
    {"CtrlShiftM", SDLK_m, KMOD_LCTRL | KMOD_LSHIFT, As(Key::kM, kCtrlShift)},
    {"CtrlZ", SDLK_z, KMOD_LCTRL | KMOD_CAPS, As(Key::kZ, kCtrl)},
    // Printable keys come as text; a letter counts as a key only with Ctrl.
    {"LetterA", SDLK_a, 0, As(Key::kA)},
    {"ShiftA", SDLK_a, KMOD_LSHIFT, As(Key::kA, kShift)},
    {"Space", SDLK_SPACE, 0, As(Key::kOther)},
    {"Digit", SDLK_7, 0, As(Key::kOther)},
    // Function keys, with Shift, Ctrl or Alt: either key of a pair.
    {"F1", SDLK_F1, 0, As(Key::kF1)},
    {"F10", SDLK_F10, 0, As(Key::kF10)},
    {"F11", SDLK_F11, 0, As(Key::kF11)},
    {"F12", SDLK_F12, 0, As(Key::kF12)},
    {"ShiftF1", SDLK_F1, KMOD_RSHIFT, As(Key::kF1, kShift)},
    {"CtrlF10", SDLK_F10, KMOD_LCTRL, As(Key::kF10, kCtrl)},
    {"AltF2", SDLK_F2, KMOD_LALT, As(Key::kF2, kAlt)},
    {"ShiftF12", SDLK_F12, KMOD_LSHIFT, As(Key::kF12, kShift)},
    // The cursor and editing block.
    {"Home", SDLK_HOME, 0, As(Key::kHome)},
    {"Up", SDLK_UP, 0, As(Key::kUp)},
    {"PageUp", SDLK_PAGEUP, 0, As(Key::kPageUp)},
    {"Left", SDLK_LEFT, 0, As(Key::kLeft)},
    {"Right", SDLK_RIGHT, 0, As(Key::kRight)},
    {"End", SDLK_END, 0, As(Key::kEnd)},
    {"Down", SDLK_DOWN, 0, As(Key::kDown)},
    {"PageDown", SDLK_PAGEDOWN, 0, As(Key::kPageDown)},
    {"Insert", SDLK_INSERT, 0, As(Key::kInsert)},
    {"Delete", SDLK_DELETE, 0, As(Key::kDelete)},
    {"ShiftLeft", SDLK_LEFT, KMOD_LSHIFT, As(Key::kLeft, kShift)},
    {"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, As(Key::kLeft, kCtrl)},
    {"CtrlHome", SDLK_HOME, KMOD_LCTRL, As(Key::kHome, kCtrl)},
    // The keypad: editing keys with Num Lock off, digits (as text) with it on.
    {"Keypad8", SDLK_KP_8, 0, As(Key::kUp)},
    {"KeypadPeriod", SDLK_KP_PERIOD, 0, As(Key::kDelete)},
    {"Keypad0", SDLK_KP_0, 0, As(Key::kInsert)},
    {"Keypad8NumLock", SDLK_KP_8, KMOD_NUM, As(Key::kOther)},
    {"Keypad5", SDLK_KP_5, 0, As(Key::kOther)},
    // Ctrl-Break is Pause or Scroll Lock with Ctrl.
    {"CtrlPause", SDLK_PAUSE, KMOD_LCTRL, As(Key::kPause, kCtrl)},
    {"CtrlScrollLock", SDLK_SCROLLLOCK, KMOD_RCTRL, As(Key::kScrollLock, kCtrl)},
    {"PauseAlone", SDLK_PAUSE, 0, As(Key::kPause)},
    // Modifiers and lock keys alone, whatever else is held.
    {"LeftShift", SDLK_LSHIFT, KMOD_LSHIFT, As(Key::kOther, kShift)},
    {"RightShift", SDLK_RSHIFT, 0, As(Key::kOther)},
    {"LeftCtrl", SDLK_LCTRL, KMOD_LCTRL, As(Key::kOther, kCtrl)},
    {"RightCtrl", SDLK_RCTRL, 0, As(Key::kOther)},
    {"LeftAlt", SDLK_LALT, KMOD_LALT, As(Key::kOther, kAlt)},
    {"AltGr", SDLK_RALT, KMOD_RALT, As(Key::kOther, kAlt)},
    {"CapsLock", SDLK_CAPSLOCK, KMOD_CAPS, As(Key::kOther)},
    {"NumLock", SDLK_NUMLOCKCLEAR, KMOD_NUM, As(Key::kOther)},
    {"ScrollLock", SDLK_SCROLLLOCK, 0, As(Key::kScrollLock)},
    {"Super", SDLK_LGUI, KMOD_LGUI, As(Key::kOther)},
};

class KeyDown : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDown, DeliversWhatDosDelivers) {
  const KeyCase& c = GetParam();
  const KeyInput got = MapKeyDown(c.key, c.mod);
  EXPECT_EQ(got.kind, c.expected.kind);
  EXPECT_EQ(got.code, c.expected.code);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDown, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
