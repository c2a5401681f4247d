/*
 * Builds a PCX file in memory, front to back. EncodeRows compresses the pixels on its own, and
 * BuildPcx puts the header before that data and the marker and palette after it.
 */
#include "convert/pcx_encode.h"

namespace convert {
namespace {

// The two top bits mark a count byte, which leaves six bits for the count: hence 63 as the longest
// run.
constexpr uint8_t kRunFlag = 0xC0;
constexpr int kLongestRun = 63;

void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> EncodeHeader(const PcxHeaderFields& h) {
  std::vector<uint8_t> out(128, 0);
  out[0] = h.manufacturer;
  out[1] = h.version;
  out[2] = h.encoding;
  out[3] = h.bits_per_pixel;
  PutWord(out, 4, h.xmin);
  PutWord(out, 6, h.ymin);
  PutWord(out, 8, h.xmax);
  PutWord(out, 10, h.ymax);
  out[65] = h.planes;
  PutWord(out, 66, h.bytes_per_line);
  PutWord(out, 68, 1);  // colour palette
  return out;
}

std::vector<uint8_t> EncodeRows(const uint8_t* pixels, size_t size, int width) {
  std::vector<uint8_t> out;
  for (size_t row = 0; row + width <= size; row += width) {
    int x = 0;
    while (x < width) {
      const uint8_t v = pixels[row + x];
      int n = 1;
      while (x + n < width && n < kLongestRun && pixels[row + x + n] == v) ++n;
      // A row of 320 bytes of 05h becomes five times FFh 05h (315 pixels), then C5h 05h. A lone
      // C0h needs its count byte, or a reader would take it for one.
      if (n > 1 || v >= kRunFlag) out.push_back(static_cast<uint8_t>(kRunFlag | n));
      out.push_back(v);
      x += n;
    }
  }
  return out;
}

std::vector<uint8_t> BuildPcx(const PcxHeaderFields& h, const std::vector<uint8_t>& data,
                              const std::vector<uint8_t>& palette, uint8_t marker) {
  std::vector<uint8_t> out = EncodeHeader(h);
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(marker);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

}  // namespace convert
