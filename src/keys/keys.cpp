#include "keys/keys.h"

#include <iterator>

namespace keys {
namespace {

constexpr KeyInput Char(uint8_t code) { return {KeyInput::Kind::kChar, code}; }
constexpr KeyInput Extended(uint8_t scan) { return {KeyInput::Kind::kExtended, scan}; }

// The scan codes that the keyboard BIOS reports for a key alone and with
// Shift, Ctrl or Alt held (enhanced keyboard). Alt wins over Ctrl, Ctrl
// over Shift, as the BIOS tests them in that order.
struct ScanCodes {
  Key key;
  uint8_t plain, shift, ctrl, alt;
};

constexpr ScanCodes kScanCodes[] = {
    {Key::kF1, 0x3B, 0x54, 0x5E, 0x68},  {Key::kF2, 0x3C, 0x55, 0x5F, 0x69},
    {Key::kF3, 0x3D, 0x56, 0x60, 0x6A},  {Key::kF4, 0x3E, 0x57, 0x61, 0x6B},
    {Key::kF5, 0x3F, 0x58, 0x62, 0x6C},  {Key::kF6, 0x40, 0x59, 0x63, 0x6D},
    {Key::kF7, 0x41, 0x5A, 0x64, 0x6E},  {Key::kF8, 0x42, 0x5B, 0x65, 0x6F},
    {Key::kF9, 0x43, 0x5C, 0x66, 0x70},  {Key::kF10, 0x44, 0x5D, 0x67, 0x71},
    {Key::kF11, 0x85, 0x87, 0x89, 0x8B}, {Key::kF12, 0x86, 0x88, 0x8A, 0x8C},
    // The cursor and editing block. Shift does not change their codes.
    {Key::kHome, 0x47, 0x47, 0x77, 0x97},     {Key::kUp, 0x48, 0x48, 0x8D, 0x98},
    {Key::kPageUp, 0x49, 0x49, 0x84, 0x99},   {Key::kLeft, 0x4B, 0x4B, 0x73, 0x9B},
    {Key::kRight, 0x4D, 0x4D, 0x74, 0x9D},    {Key::kEnd, 0x4F, 0x4F, 0x75, 0x9F},
    {Key::kDown, 0x50, 0x50, 0x91, 0xA0},     {Key::kPageDown, 0x51, 0x51, 0x76, 0xA1},
    {Key::kInsert, 0x52, 0x52, 0x92, 0xA2},   {Key::kDelete, 0x53, 0x53, 0x93, 0xA3},
};

uint8_t Pick(const ScanCodes& s, Modifiers mods) {
  if (mods.alt) return s.alt;
  if (mods.ctrl) return s.ctrl;
  if (mods.shift) return s.shift;
  return s.plain;
}

bool IsLetter(Key key) { return key >= Key::kA && key <= Key::kZ; }

// Code page 437 from 80h to FFh, as Unicode code points.
constexpr char32_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The code page 437 character for a code point, or 0 when there is none
// that a key could type (controls and DEL included).
uint8_t ToCodePage437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  for (int i = 0; i < 128; ++i) {
    if (kCodePage437High[i] == c) return static_cast<uint8_t>(0x80 + i);
  }
  return 0;
}

// Decodes one UTF-8 sequence at s; advances s. A malformed byte decodes as
// U+FFFD and is skipped on its own.
char32_t NextCodePoint(const unsigned char*& s) {
  const unsigned char lead = *s++;
  const int length = Utf8Length(lead);
  if (length == 0) return 0xFFFD;
  if (length == 1) return lead;
  // The lead byte's bits below its length marker: 5, 4 or 3 of them.
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((*s & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (*s++ & 0x3F);
  }
  return c;
}

}  // namespace

int Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 0;
}

KeyInput MapKey(Key key, Modifiers mods) {
  if (mods.ctrl && (key == Key::kPause || key == Key::kScrollLock)) {
    return {KeyInput::Kind::kBreak, 0};
  }
  if (mods.ctrl && !mods.alt && IsLetter(key)) {
    return Char(static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(Key::kA) + 1));
  }
  switch (key) {
    case Key::kEnter:
      return Char(mods.ctrl ? 0x0A : 0x0D);
    case Key::kEscape:
      return Char(0x1B);
    case Key::kBackspace:
      return Char(mods.ctrl ? 0x7F : 0x08);
    case Key::kTab:
      return mods.shift ? Extended(0x0F) : Char(0x09);
    default:
      break;
  }
  for (const ScanCodes& s : kScanCodes) {
    if (s.key == key) return Extended(Pick(s, mods));
  }
  return {};
}

size_t MapText(const char* utf8, uint8_t* out, size_t capacity) {
  size_t n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s != 0 && n < capacity) {
    const uint8_t ch = ToCodePage437(NextCodePoint(s));
    if (ch != 0) out[n++] = ch;
  }
  return n;
}

}  // namespace keys
