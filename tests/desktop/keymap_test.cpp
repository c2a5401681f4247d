// SDL's keys as DOS console input.
#include <gtest/gtest.h>

#include <string>

#include "desktop/keymap.h"

namespace desktop {
namespace {

using Kind = KeyInput::Kind;

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  uint16_t mod;
  KeyInput expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

constexpr KeyInput Char(uint8_t c) { return {Kind::kChar, c}; }
constexpr KeyInput Ext(uint8_t s) { return {Kind::kExtended, s}; }
constexpr KeyInput None() { return {}; }
constexpr KeyInput Break() { return {Kind::kBreak, 0}; }

const KeyCase kKeys[] = {
    // Keys with a character of their own.
    {"Enter", SDLK_RETURN, 0, Char(0x0D)},
    {"KeypadEnter", SDLK_KP_ENTER, 0, Char(0x0D)},
    {"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, Char(0x0A)},
    {"Esc", SDLK_ESCAPE, 0, Char(0x1B)},
    {"Backspace", SDLK_BACKSPACE, 0, Char(0x08)},
    {"Tab", SDLK_TAB, 0, Char(0x09)},
    {"ShiftTab", SDLK_TAB, KMOD_LSHIFT, Ext(0x0F)},
    // Ctrl with a letter, Shift or not, either Ctrl key.
    {"CtrlA", SDLK_a, KMOD_LCTRL, Char(0x01)},
    {"CtrlC", SDLK_c, KMOD_RCTRL, Char(0x03)},
    {"CtrlShiftM", SDLK_m, KMOD_LCTRL | KMOD_LSHIFT, Char(0x0D)},
    {"CtrlZ", SDLK_z, KMOD_LCTRL | KMOD_CAPS, Char(0x1A)},
    // Printable keys come as text, not as key presses.
    {"LetterA", SDLK_a, 0, None()},
    {"ShiftA", SDLK_a, KMOD_LSHIFT, None()},
    {"Space", SDLK_SPACE, 0, None()},
    {"Digit", SDLK_7, 0, None()},
    // Function keys: 00h and the scan code, with Shift, Ctrl and Alt.
    {"F1", SDLK_F1, 0, Ext(0x3B)},
    {"F10", SDLK_F10, 0, Ext(0x44)},
    {"F11", SDLK_F11, 0, Ext(0x85)},
    {"F12", SDLK_F12, 0, Ext(0x86)},
    {"ShiftF1", SDLK_F1, KMOD_RSHIFT, Ext(0x54)},
    {"CtrlF10", SDLK_F10, KMOD_LCTRL, Ext(0x67)},
    {"AltF2", SDLK_F2, KMOD_LALT, Ext(0x69)},
    {"ShiftF12", SDLK_F12, KMOD_LSHIFT, Ext(0x88)},
    // The cursor and editing block.
    {"Home", SDLK_HOME, 0, Ext(0x47)},
    {"Up", SDLK_UP, 0, Ext(0x48)},
    {"PageUp", SDLK_PAGEUP, 0, Ext(0x49)},
    {"Left", SDLK_LEFT, 0, Ext(0x4B)},
    {"Right", SDLK_RIGHT, 0, Ext(0x4D)},
    {"End", SDLK_END, 0, Ext(0x4F)},
    {"Down", SDLK_DOWN, 0, Ext(0x50)},
    {"PageDown", SDLK_PAGEDOWN, 0, Ext(0x51)},
    {"Insert", SDLK_INSERT, 0, Ext(0x52)},
    {"Delete", SDLK_DELETE, 0, Ext(0x53)},
    {"ShiftLeft", SDLK_LEFT, KMOD_LSHIFT, Ext(0x4B)},
    {"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, Ext(0x73)},
    {"CtrlHome", SDLK_HOME, KMOD_LCTRL, Ext(0x77)},
    // The keypad: editing keys with Num Lock off, digits (as text) with it on.
    {"Keypad8", SDLK_KP_8, 0, Ext(0x48)},
    {"KeypadPeriod", SDLK_KP_PERIOD, 0, Ext(0x53)},
    {"Keypad0", SDLK_KP_0, 0, Ext(0x52)},
    {"Keypad8NumLock", SDLK_KP_8, KMOD_NUM, None()},
    {"Keypad5", SDLK_KP_5, 0, None()},
    // Ctrl-Break.
    {"CtrlPause", SDLK_PAUSE, KMOD_LCTRL, Break()},
    {"CtrlScrollLock", SDLK_SCROLLLOCK, KMOD_RCTRL, Break()},
    {"PauseAlone", SDLK_PAUSE, 0, None()},
    // Modifiers and lock keys alone, whatever else is held.
    {"LeftShift", SDLK_LSHIFT, KMOD_LSHIFT, None()},
    {"RightShift", SDLK_RSHIFT, 0, None()},
    {"LeftCtrl", SDLK_LCTRL, KMOD_LCTRL, None()},
    {"RightCtrl", SDLK_RCTRL, 0, None()},
    {"LeftAlt", SDLK_LALT, KMOD_LALT, None()},
    {"AltGr", SDLK_RALT, KMOD_RALT, None()},
    {"CapsLock", SDLK_CAPSLOCK, KMOD_CAPS, None()},
    {"NumLock", SDLK_NUMLOCKCLEAR, KMOD_NUM, None()},
    {"ScrollLock", SDLK_SCROLLLOCK, 0, None()},
    {"Super", SDLK_LGUI, KMOD_LGUI, None()},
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
