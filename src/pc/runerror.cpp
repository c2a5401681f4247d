/*
 * Builds the run-time error report in the caller's buffer; each helper returns the position after
 * its last byte, where the next piece starts.
 */
#include "pc/runerror.h"

namespace pc {
namespace {

const char kHead[] = "Runtime error ";
const char kAt[] = " at ";
const char kTail[] = ".\r\n";

char* Append(char* out, const char* text) {
  while (*text != 0) *out++ = *text++;
  return out;
}

char* AppendHex4(char* out, uint16_t value) {
  const char digits[] = "0123456789ABCDEF";
  // Highest nibble first, zeros kept: 0x1A2 gives 01A2.
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = digits[(value >> shift) & 0xF];
  return out;
}

}  // namespace

// Leading zeros stay, so code 5 prints 005; the length is the final position minus out.
uint16_t FormatRunErrorReport(uint8_t code, uint16_t segment, uint16_t offset,
                              char* out) {
  char* p = Append(out, kHead);
  *p++ = static_cast<char>('0' + code / 100);
  *p++ = static_cast<char>('0' + code / 10 % 10);
  *p++ = static_cast<char>('0' + code % 10);
  p = Append(p, kAt);
  p = AppendHex4(p, segment);
  *p++ = ':';
  p = AppendHex4(p, offset);
  p = Append(p, kTail);
  return static_cast<uint16_t>(p - out);
}

}  // namespace pc
