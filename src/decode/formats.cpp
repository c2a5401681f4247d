/*
 * Finds a format's decoding function by its name, and turns a failed check into a thrown Refusal
 * that carries the reason as text.
 */
#include "decode/formats.h"

#include <cstring>

namespace decode {

Decoder DecoderOf(const char* format) {
  static const struct {
    const char* name;
    Decoder decoder;
  } kDecoders[] = {{"PNG", DecodePng}, {"JPEG", DecodeJpeg}, {"GIF", DecodeGif},
                   {"BMP", DecodeBmp}, {"WebP", DecodeWebp}, {kPcxName, DecodePcx},
                   {"TGA", DecodeTga}};
  for (const auto& d : kDecoders) {
    // Compared by characters, since equal literals in different files need not share an address; a
    // null format ends in nullptr.
    if (format != nullptr && std::strcmp(format, d.name) == 0) return d.decoder;
  }
  return nullptr;
}

void Refuse(const std::string& reason) { throw Refusal{reason}; }

void RefuseTruncated(const char* format) {
  Refuse(std::string("the ") + format +
         " ends early, before its last pixel (a picture cut short is not read)");
}

void CheckSize(const char* format, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1) Refuse(std::string("a ") + format + " of no pixels (" + size + ")");
  // The sides are tested before the product, which therefore cannot overflow. 12000x10000 is
  // exactly 120,000,000 and passes; 65535x1832 is 120,060,120 and is refused.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    Refuse(std::string("a ") + format + " of " + size + " pixels, over the limit of " +
           std::to_string(kMaxPixels / 1'000'000) + " megapixels and " +
           std::to_string(kMaxSide) + " pixels a side");
  }
}

}  // namespace decode
