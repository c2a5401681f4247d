// The PCX file as it lies on disk, for the loader and for every other reader
// and writer of the format: a 128-byte header, the run-length encoded rows,
// a marker byte 12 and the 768-byte palette at the very end.
#pragma once

#include <stdint.h>

const uint16_t PcxHeaderSize = 128;
const uint16_t PcxPaletteSize = 768;  // 256 entries of red, green and blue
const uint8_t PaletteMarker = 12;
const uint16_t PcxFixedSize = PcxHeaderSize + 1 + PcxPaletteSize;  // header, marker, palette

// A byte of the rows with both high bits set starts a run of (b & 3Fh)
// copies of the next byte.
const uint8_t PcxRunFlags = 0xC0;

// Where the header's fields lie, in bytes from the start of the file. The
// 16-bit fields are little-endian.
const uint8_t PcxManufacturerAt = 0;
const uint8_t PcxVersionAt = 1;
const uint8_t PcxEncodingAt = 2;
const uint8_t PcxBitsPerPixelAt = 3;
const uint8_t PcxXminAt = 4;
const uint8_t PcxYminAt = 6;
const uint8_t PcxXmaxAt = 8;
const uint8_t PcxYmaxAt = 10;
const uint8_t PcxHDpiAt = 12;
const uint8_t PcxVDpiAt = 14;
const uint8_t PcxColormapAt = 16;
const uint8_t PcxReservedAt = 64;
const uint8_t PcxNPlanesAt = 65;
const uint8_t PcxBytesPerLineAt = 66;
const uint8_t PcxPaletteInfoAt = 68;
const uint8_t PcxHscreenSizeAt = 70;
const uint8_t PcxVscreenSizeAt = 72;
const uint8_t PcxFillerAt = 74;
