// The page's keydown events as DOS console input.
#include <gtest/gtest.h>

#include <string>

#include "web/dom_keys.h"

namespace web {
namespace {

using keys::KeyInput;
using Kind = KeyInput::Kind;

constexpr keys::Modifiers kNone{};
constexpr keys::Modifiers kShift{true, false, false};
constexpr keys::Modifiers kCtrl{false, true, false};
constexpr keys::Modifiers kAlt{false, false, true};
constexpr keys::Modifiers kCtrlShift{true, true, false};
constexpr keys::Modifiers kAltGr{false, true, true};

struct DomCase {
  const char* name;
  const char* key;
  const char* code;
  keys::Modifiers mods;
  KeyInput expected;
};

void PrintTo(const DomCase& c, std::ostream* os) { *os << c.name; }

constexpr KeyInput Char(uint8_t c) { return {Kind::kChar, c}; }
constexpr KeyInput Ext(uint8_t s) { return {Kind::kExtended, s}; }
constexpr KeyInput None() { return {}; }
constexpr KeyInput Break() { return {Kind::kBreak, 0}; }

const DomCase kCases[] = {
    // Characters as the layout gives them, in code page 437.
    {"Letter", "a", "KeyA", kNone, Char('a')},
    {"Capital", "A", "KeyA", kShift, Char('A')},
    {"Space", " ", "Space", kNone, Char(' ')},
    {"Digit", "7", "Digit7", kNone, Char('7')},
    {"KeypadDigit", "7", "Numpad7", kNone, Char('7')},
    {"EAcute", "\xC3\xA9", "Digit2", kNone, Char(0x82)},
    {"AltGrCharacter", "@", "KeyQ", kAltGr, Char('@')},
    {"AltLetter", "x", "KeyX", kAlt, Char('x')},
    {"NotInCodePage437", "\xE2\x82\xAC", "KeyE", kAltGr, None()},
    // Keys with a character of their own.
    {"Enter", "Enter", "Enter", kNone, Char(0x0D)},
    {"KeypadEnter", "Enter", "NumpadEnter", kNone, Char(0x0D)},
    {"CtrlEnter", "Enter", "Enter", kCtrl, Char(0x0A)},
    {"Esc", "Escape", "Escape", kNone, Char(0x1B)},
    {"Backspace", "Backspace", "Backspace", kNone, Char(0x08)},
    {"CtrlBackspace", "Backspace", "Backspace", kCtrl, Char(0x7F)},
    {"ShiftTab", "Tab", "Tab", kShift, Ext(0x0F)},
    // Ctrl with a letter: the layout's letter, or the key's place.
    {"CtrlC", "c", "KeyC", kCtrl, Char(0x03)},
    {"CtrlShiftM", "M", "KeyM", kCtrlShift, Char(0x0D)},
    {"CtrlLetterOfAnotherScript", "\xD1\x81", "KeyC", kCtrl, Char(0x03)},
    {"CtrlDigit", "1", "Digit1", kCtrl, None()},
    // Function, cursor and editing keys.
    {"F1", "F1", "F1", kNone, Ext(0x3B)},
    {"ShiftF1", "F1", "F1", kShift, Ext(0x54)},
    {"AltF12", "F12", "F12", kAlt, Ext(0x8C)},
    {"Up", "ArrowUp", "ArrowUp", kNone, Ext(0x48)},
    {"CtrlLeft", "ArrowLeft", "ArrowLeft", kCtrl, Ext(0x73)},
    {"KeypadHomeNumLockOff", "Home", "Numpad7", kNone, Ext(0x47)},
    {"Delete", "Delete", "Delete", kNone, Ext(0x53)},
    // Ctrl-Break, as browsers name it and as the key's own name.
    {"Cancel", "Cancel", "Pause", kCtrl, Break()},
    {"CtrlPause", "Pause", "Pause", kCtrl, Break()},
    {"CtrlScrollLock", "ScrollLock", "ScrollLock", kCtrl, Break()},
    {"PauseAlone", "Pause", "Pause", kNone, None()},
    // Modifiers, lock keys and keys without a character.
    {"Shift", "Shift", "ShiftLeft", kShift, None()},
    {"Control", "Control", "ControlRight", kCtrl, None()},
    {"Alt", "Alt", "AltLeft", kAlt, None()},
    {"AltGraph", "AltGraph", "AltRight", kNone, None()},
    {"Meta", "Meta", "MetaLeft", kNone, None()},
    {"CapsLock", "CapsLock", "CapsLock", kNone, None()},
    {"NumLock", "NumLock", "NumLock", kNone, None()},
    {"DeadKey", "Dead", "BracketLeft", kNone, None()},
    {"Unidentified", "Unidentified", "", kNone, None()},
    {"Empty", "", "", kNone, None()},
};

class DomKey : public ::testing::TestWithParam<DomCase> {};

TEST_P(DomKey, DeliversWhatDosDelivers) {
  const DomCase& c = GetParam();
  const KeyInput got = MapDomKey(c.key, c.code, c.mods);
  EXPECT_EQ(got.kind, c.expected.kind);
  EXPECT_EQ(got.code, c.expected.code);
}

INSTANTIATE_TEST_SUITE_P(Keys, DomKey, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace web
