// A key press as DOS console input: the character a key gives, or 00h and
// the scan code that the keyboard BIOS reports for it alone and with Shift,
// Ctrl or Alt, and Ctrl-Break. Every front-end's keys come through here.
#include <gtest/gtest.h>

#include <string>

#include "keys/keys.h"

namespace keys {
namespace {

using Kind = KeyInput::Kind;

constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};
constexpr Modifiers kCtrlShift{true, true, false};
constexpr Modifiers kCtrlAlt{false, true, true};

constexpr KeyInput Char(uint8_t c) { return {Kind::kChar, c}; }
constexpr KeyInput Ext(uint8_t s) { return {Kind::kExtended, s}; }
constexpr KeyInput None() { return {}; }
constexpr KeyInput Break() { return {Kind::kBreak, 0}; }

struct KeyCase {
  const char* name;
  Key key;
  Modifiers mods;
  KeyInput expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeys[] = {
    // Keys with a character of their own.
    {"Enter", Key::kEnter, kNone, Char(0x0D)},
    {"ShiftEnter", Key::kEnter, kShift, Char(0x0D)},
    {"CtrlEnter", Key::kEnter, kCtrl, Char(0x0A)},
    {"Esc", Key::kEscape, kNone, Char(0x1B)},
    {"Backspace", Key::kBackspace, kNone, Char(0x08)},
    {"CtrlBackspace", Key::kBackspace, kCtrl, Char(0x7F)},
    {"Tab", Key::kTab, kNone, Char(0x09)},
    {"ShiftTab", Key::kTab, kShift, Ext(0x0F)},
    // Ctrl with a letter, Shift or not: the letter's control code. With Alt
    // as well (AltGr on some systems) it is no control code; alone, the
    // letter arrives as text.
    {"CtrlA", Key::kA, kCtrl, Char(0x01)},
    {"CtrlC", Key::kC, kCtrl, Char(0x03)},
    {"CtrlShiftM", Key::kM, kCtrlShift, Char(0x0D)},
    {"CtrlZ", Key::kZ, kCtrl, Char(0x1A)},
    {"CtrlAltQ", Key::kQ, kCtrlAlt, None()},
    {"LetterAlone", Key::kA, kNone, None()},
    {"ShiftLetter", Key::kA, kShift, None()},
    // Function keys: the scan code alone, with Shift, Ctrl and Alt; Alt wins
    // over Ctrl, Ctrl over Shift, as the BIOS tests them in that order.
    {"F1", Key::kF1, kNone, Ext(0x3B)},
    {"F10", Key::kF10, kNone, Ext(0x44)},
    {"F11", Key::kF11, kNone, Ext(0x85)},
    {"F12", Key::kF12, kNone, Ext(0x86)},
    {"ShiftF1", Key::kF1, kShift, Ext(0x54)},
    {"CtrlF10", Key::kF10, kCtrl, Ext(0x67)},
    {"AltF2", Key::kF2, kAlt, Ext(0x69)},
    {"ShiftF12", Key::kF12, kShift, Ext(0x88)},
    {"AltF12", Key::kF12, kAlt, Ext(0x8C)},
    {"CtrlShiftF1", Key::kF1, kCtrlShift, Ext(0x5E)},
    {"CtrlAltF1", Key::kF1, kCtrlAlt, Ext(0x68)},
    // The cursor and editing block; Shift does not change its codes.
    {"Home", Key::kHome, kNone, Ext(0x47)},
    {"Up", Key::kUp, kNone, Ext(0x48)},
    {"PageUp", Key::kPageUp, kNone, Ext(0x49)},
    {"Left", Key::kLeft, kNone, Ext(0x4B)},
    {"Right", Key::kRight, kNone, Ext(0x4D)},
    {"End", Key::kEnd, kNone, Ext(0x4F)},
    {"Down", Key::kDown, kNone, Ext(0x50)},
    {"PageDown", Key::kPageDown, kNone, Ext(0x51)},
    {"Insert", Key::kInsert, kNone, Ext(0x52)},
    {"Delete", Key::kDelete, kNone, Ext(0x53)},
    {"ShiftLeft", Key::kLeft, kShift, Ext(0x4B)},
    {"CtrlLeft", Key::kLeft, kCtrl, Ext(0x73)},
    {"CtrlHome", Key::kHome, kCtrl, Ext(0x77)},
    {"AltUp", Key::kUp, kAlt, Ext(0x98)},
    // Ctrl-Break, on Pause and on Scroll Lock; either alone gives nothing.
    {"CtrlPause", Key::kPause, kCtrl, Break()},
    {"CtrlScrollLock", Key::kScrollLock, kCtrl, Break()},
    {"PauseAlone", Key::kPause, kNone, None()},
    {"ScrollLockAlone", Key::kScrollLock, kNone, None()},
    // Modifiers, lock keys and unknown keys, whatever is held.
    {"Other", Key::kOther, kNone, None()},
    {"CtrlOther", Key::kOther, kCtrl, None()},
    {"ShiftOther", Key::kOther, kShift, None()},
};

class MapKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MapKeyTest, DeliversWhatDosDelivers) {
  const KeyCase& c = GetParam();
  const KeyInput got = MapKey(c.key, c.mods);
  EXPECT_EQ(got.kind, c.expected.kind);
  EXPECT_EQ(got.code, c.expected.code);
}

INSTANTIATE_TEST_SUITE_P(Keys, MapKeyTest, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keys
