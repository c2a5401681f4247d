// The page's keydown events as DOS console input: characters as the layout
// gives them, which the page delivers itself, and which key of src/keys a
// key's name or place stands for, with which modifiers. What each of those
// keys then gives is the key table's own test (tests/keys).
#include <gtest/gtest.h>

#include <string>

#include "web/dom_keys.h"

namespace web {
namespace {

using keys::Key;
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
constexpr KeyInput None() { return {}; }
constexpr KeyInput Break() { return {Kind::kBreak, 0}; }

// What the page must deliver for a key that stands for key of src/keys with
// mods held.
KeyInput As(Key key, keys::Modifiers mods) { return keys::MapKey(key, mods); }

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
    // A value that is not one character of UTF-8 delivers nothing, not the
    // characters after a byte that begins no sequence.
    {"NoLeadByte", "\xF8" "abc", "KeyA", kNone, None()},
    {"ContinuationFirst", "\x80", "KeyA", kNone, None()},
    // Keys with a character of their own.
    {"Enter", "Enter", "Enter", kNone, As(Key::kEnter, kNone)},
    {"KeypadEnter", "Enter", "NumpadEnter", kNone, As(Key::kEnter, kNone)},
    {"CtrlEnter", "Enter", "Enter", kCtrl, As(Key::kEnter, kCtrl)},
    {"Esc", "Escape", "Escape", kNone, As(Key::kEscape, kNone)},
    {"Backspace", "Backspace", "Backspace", kNone, As(Key::kBackspace, kNone)},
    {"CtrlBackspace", "Backspace", "Backspace", kCtrl, As(Key::kBackspace, kCtrl)},
    {"ShiftTab", "Tab", "Tab", kShift, As(Key::kTab, kShift)},
    // Ctrl with a letter: the layout's letter, or the key's place.
    {"CtrlC", "c", "KeyC", kCtrl, As(Key::kC, kCtrl)},
    {"CtrlShiftM", "M", "KeyM", kCtrlShift, As(Key::kM, kCtrlShift)},
    {"CtrlLetterOfAnotherScript", "\xD1\x81", "KeyC", kCtrl, As(Key::kC, kCtrl)},
    {"CtrlDigit", "1", "Digit1", kCtrl, As(Key::kOther, kCtrl)},
    // Function, cursor and editing keys.
    {"F1", "F1", "F1", kNone, As(Key::kF1, kNone)},
    {"ShiftF1", "F1", "F1", kShift, As(Key::kF1, kShift)},
    {"AltF12", "F12", "F12", kAlt, As(Key::kF12, kAlt)},
    {"Up", "ArrowUp", "ArrowUp", kNone, As(Key::kUp, kNone)},
    {"CtrlLeft", "ArrowLeft", "ArrowLeft", kCtrl, As(Key::kLeft, kCtrl)},
    {"KeypadHomeNumLockOff", "Home", "Numpad7", kNone, As(Key::kHome, kNone)},
    {"Delete", "Delete", "Delete", kNone, As(Key::kDelete, kNone)},
    // Ctrl-Break: browsers name Ctrl+Pause "Cancel"; the keys' own names too.
    {"Cancel", "Cancel", "Pause", kCtrl, Break()},
    {"CtrlPause", "Pause", "Pause", kCtrl, As(Key::kPause, kCtrl)},
    {"CtrlScrollLock", "ScrollLock", "ScrollLock", kCtrl, As(Key::kScrollLock, kCtrl)},
    {"PauseAlone", "Pause", "Pause", kNone, As(Key::kPause, kNone)},
    // Modifiers, lock keys and keys without a character.
    {"Shift", "Shift", "ShiftLeft", kShift, None()},
    {"Control", "Control", "ControlRight", kCtrl, As(Key::kOther, kCtrl)},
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
