// PCX files written byte by byte: the 128-byte header, standard run-length
// rows, the marker and the palette. The converter writes its pictures with
// these, and the tests' fixture writer builds good and broken files on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pcx/pcx_format.h"

namespace convert {

// The fields of the 128-byte header that a writer may want to set; the
// defaults describe a 320 x 200 picture with 256 colours.
struct PcxHeaderFields {
  uint8_t manufacturer = 10;  // ZSoft
  uint8_t version = 5;        // 3.0 and later: a 256-colour palette at the end
  uint8_t encoding = 1;       // run-length encoding
  uint8_t bits_per_pixel = 8;
  uint16_t xmin = 0;
  uint16_t ymin = 0;
  uint16_t xmax = 319;
  uint16_t ymax = 199;
  uint8_t planes = 1;
  uint16_t bytes_per_line = 320;
};

// The 128 header bytes, little-endian, everything else zero but the
// palette-kind word (1, colour).
std::vector<uint8_t> EncodeHeader(const PcxHeaderFields& h);

// Standard PCX run-length encoding of rows of width pixels: runs of 2 to 63
// equal bytes become C0h+n and the value, never across a row's end; a single
// byte of C0h or more is escaped as C1h and the byte; anything else stands
// for itself. A last partial row is left out.
std::vector<uint8_t> EncodeRows(const uint8_t* pixels, size_t size, int width);
inline std::vector<uint8_t> EncodeRows(const std::vector<uint8_t>& pixels, int width) {
  return EncodeRows(pixels.data(), pixels.size(), width);
}

// header + data + marker + palette (palette may be shorter or empty to make
// a truncated file).
std::vector<uint8_t> BuildPcx(const PcxHeaderFields& h, const std::vector<uint8_t>& data,
                              const std::vector<uint8_t>& palette, uint8_t marker = PaletteMarker);

}  // namespace convert
