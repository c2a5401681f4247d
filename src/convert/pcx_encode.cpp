/*
 * Assembles a PCX file in memory. EncodeRows compresses the pixels, and BuildPcx puts that data
 * between the header from EncodeHeader and the marker with the palette. BuildPcx copies data and
 * palette as given, without comparing their sizes with the header.
 */
#include "convert/pcx_encode.h"

#include "pcx/pcx_format.h"

namespace convert {
namespace {

constexpr int kLongestRun = 63;  // the most that the low six bits of a run byte count

// Low byte first: 320 (140h) is stored as 40h, 01h.
void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> EncodeHeader(const PcxHeaderFields& h) {
  std::vector<uint8_t> out(PcxHeaderSize, 0);
  out[PcxManufacturerAt] = h.manufacturer;
  out[PcxVersionAt] = h.version;
  out[PcxEncodingAt] = h.encoding;
  out[PcxBitsPerPixelAt] = h.bits_per_pixel;
  PutWord(out, PcxXminAt, h.xmin);
  PutWord(out, PcxYminAt, h.ymin);
  PutWord(out, PcxXmaxAt, h.xmax);
  PutWord(out, PcxYmaxAt, h.ymax);
  out[PcxNPlanesAt] = h.planes;
  PutWord(out, PcxBytesPerLineAt, h.bytes_per_line);
  PutWord(out, PcxPaletteInfoAt, 1);  // colour palette
  return out;
}

// width must be above 0, or row would never advance.
std::vector<uint8_t> EncodeRows(const uint8_t* pixels, size_t size, int width) {
  std::vector<uint8_t> out;
  for (size_t row = 0; row + width <= size; row += width) {
    int x = 0;
    while (x < width) {
      const uint8_t v = pixels[row + x];
      int n = 1;
      while (x + n < width && n < kLongestRun && pixels[row + x + n] == v) ++n;
      // A row of 100 bytes of 5 becomes FFh 05h E5h 05h, runs of 63 and 37. A lone byte of C0h or
      // more needs its count of 1, since a reader would otherwise take it for a run byte.
      if (n > 1 || v >= PcxRunFlags) out.push_back(static_cast<uint8_t>(PcxRunFlags | n));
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
