#include "host/shown_name.h"

#include <cstdint>

namespace host {
namespace {

// The length of the valid UTF-8 sequence of a printable character at i,
// or 0 when the byte there starts none: a control character, a stray
// continuation byte, an overlong form, a surrogate or a code point past
// U+10FFFF.
size_t TextAt(const std::string& s, size_t i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x20 || b0 == 0x7F) return 0;
  if (b0 < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;
  return n;
}

}  // namespace

bool IsPlainText(const std::string& name) {
  for (size_t i = 0; i < name.size();) {
    const size_t n = TextAt(name, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ShownName(const std::string& name) {
  if (IsPlainText(name)) return name;
  std::string shown = "$'";
  for (size_t i = 0; i < name.size();) {
    const size_t n = TextAt(name, i);
    if (n > 0) {
      const char c = name[i];
      if (c == '\\' || c == '\'') shown += '\\';
      shown.append(name, i, n);
      i += n;
      continue;
    }
    const auto b = static_cast<uint8_t>(name[i++]);
    switch (b) {
      case '\n':
        shown += "\\n";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\r':
        shown += "\\r";
        break;
      default:
        shown += '\\';
        shown += static_cast<char>('0' + (b >> 6));
        shown += static_cast<char>('0' + ((b >> 3) & 7));
        shown += static_cast<char>('0' + (b & 7));
    }
  }
  return shown + "'";
}

}  // namespace host
