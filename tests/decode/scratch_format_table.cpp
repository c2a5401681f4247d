// A table of formats of the test's own, in place of the library's
// (src/decode/format_table.cpp) in a build of the decoders for
// format_table_test: PNG and PCX as the library has them, and TGA renamed
// Targa, known by the ending .targa and with smaller limits, so that the
// test sees the guess, the lists, the decoder and the limits follow a row.
#include <cstring>

#include "decode/decoders.h"
#include "decode/format.h"

namespace decode {
namespace {

bool IsPng(const std::vector<uint8_t>& b) {
  return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool IsPcx(const std::vector<uint8_t>& b) { return !b.empty() && b[0] == 0x0a; }

constexpr Format kTable[] = {
    {FormatId::kPng, "PNG", "png", nullptr, IsPng, DecodePng, {kMaxPixels, kMaxSide}},
    {FormatId::kPcx, "PCX", "pcx", "a test's note", IsPcx, DecodePcx, {kMaxPixels, kMaxSide}},
    {FormatId::kTga, "Targa", "targa", nullptr, nullptr, DecodeTga, {2'000'000, 1000}},
};

}  // namespace

std::span<const Format> Formats() { return kTable; }

}  // namespace decode
