// The table of the formats read. A test builds the library again with a
// table of its own in place of this file (tests/decode/format_table_test).
#include <cstring>

#include "decode/decoders.h"
#include "decode/format.h"

namespace decode {
namespace {

bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text, size_t length) {
  return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

bool IsPng(const std::vector<uint8_t>& b) { return StartsWith(b, 0, "\x89PNG\r\n\x1a\n", 8); }
bool IsJpeg(const std::vector<uint8_t>& b) { return StartsWith(b, 0, "\xff\xd8\xff", 3); }
bool IsGif(const std::vector<uint8_t>& b) {
  return StartsWith(b, 0, "GIF87a", 6) || StartsWith(b, 0, "GIF89a", 6);
}
bool IsBmp(const std::vector<uint8_t>& b) { return StartsWith(b, 0, "BM", 2); }
bool IsWebp(const std::vector<uint8_t>& b) {
  return StartsWith(b, 0, "RIFF", 4) && StartsWith(b, 8, "WEBP", 4);
}
// Every PCX file begins with the manufacturer byte 10 (ZSoft's).
bool IsPcx(const std::vector<uint8_t>& b) { return StartsWith(b, 0, "\x0a", 1); }

constexpr SizeLimits kLimits{kMaxPixels, kMaxSide};

constexpr Format kTable[] = {
    {FormatId::kPng, "PNG", "png", nullptr, IsPng, DecodePng, kLimits},
    {FormatId::kJpeg, "JPEG", "jpg", nullptr, IsJpeg, DecodeJpeg, kLimits},
    {FormatId::kGif, "GIF", "gif", "its first frame", IsGif, DecodeGif, kLimits},
    {FormatId::kBmp, "BMP", "bmp", nullptr, IsBmp, DecodeBmp, kLimits},
    {FormatId::kWebp, "WebP", "webp", nullptr, IsWebp, DecodeWebp, kLimits},
    {FormatId::kPcx, "PCX", "pcx", nullptr, IsPcx, DecodePcx, kLimits},
    // TGA has no signature.
    {FormatId::kTga, "TGA", "tga", nullptr, nullptr, DecodeTga, kLimits},
};

}  // namespace

std::span<const Format> Formats() { return kTable; }

}  // namespace decode
