// What a key puts into DOS console input, the way the PC's keyboard BIOS and
// DOS deliver it: a character, or 00h followed by the key's scan code for
// function, cursor and editing keys. Front-ends name their keys in this
// library's terms; it knows no window system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keys {

// The keys that give a character or a scan code of their own whatever the
// keyboard layout. kA to kZ are the letters as the layout places them; they
// only count here with Ctrl held (otherwise they arrive as text).
enum class Key : uint8_t {
  kOther,  // anything else: modifiers and lock keys alone, unknown keys
  kEnter,
  kEscape,
  kBackspace,
  kTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
  kPause,
  kScrollLock,
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
};

// The modifiers held with a key (either key of a pair).
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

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
// Shift.
KeyInput MapKey(Key key, Modifiers mods);

// Text typed (UTF-8), as the characters of code page 437 that DOS would
// deliver. Writes at most capacity characters to out and returns how many;
// characters that code page 437 lacks are left out.
size_t MapText(const char* utf8, uint8_t* out, size_t capacity);

// The length in bytes of the UTF-8 sequence that lead begins: 1 for ASCII,
// 2 to 4 for C0h-F7h by their top bits, and 0 for a byte that begins none: a
// continuation byte (80h-BFh), or F8h-FFh, which no sequence uses.
int Utf8Length(uint8_t lead);

// Puts what a key gives into the PC's console input: a character, 00h and
// the scan code, or a Ctrl-Break. Console is the simulated PC's console
// (Type, TypeExtended, CtrlBreak). False when the key gives nothing.
template <typename Console>
bool Deliver(const KeyInput& in, Console& console) {
  switch (in.kind) {
    case KeyInput::Kind::kChar:
      console.Type(in.code);
      return true;
    case KeyInput::Kind::kExtended:
      console.TypeExtended(in.code);
      return true;
    case KeyInput::Kind::kBreak:
      console.CtrlBreak();
      return true;
    case KeyInput::Kind::kNothing:
      break;
  }
  return false;
}

}  // namespace keys
