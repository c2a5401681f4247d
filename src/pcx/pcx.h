// The PCX loader: one 256-colour PCX file into a caller's Picture and
// Palette. The file is cut into its pieces (pcx_format.h) by its size alone.
#pragma once

#include <stdint.h>

#include "common/types.h"
#include "pc/pc.h"
#include "pcx/pcx_format.h"

// The published 128-byte PCX header, its fields at the offsets of
// pcx_format.h.
struct PcxHeader {
  uint8_t Manufacturer;
  uint8_t Version;
  uint8_t Encoding;
  uint8_t BitsPerPixel;
  uint16_t Xmin;
  uint16_t Ymin;
  uint16_t Xmax;
  uint16_t Ymax;
  uint16_t HDpi;
  uint16_t VDpi;
  uint8_t Colormap[48];
  uint8_t Reserved;
  uint8_t NPlanes;
  uint16_t BytesPerLine;
  uint16_t PaletteInfo;
  uint16_t HscreenSize;
  uint16_t VscreenSize;
  uint8_t Filler[54];
};

// The result of the latest LoadPcx.
extern LoadResult LastLoadResult;

// Loads the file named by the first 79 characters of fileName into image, a
// block of PictureSize bytes laid out as a Picture. Returns, and leaves in
// LastLoadResult:
//   0  image holds the decoded rows and colors the palette at 6-bit levels;
//   1  the name is empty or the file cannot be opened for reading and
//      writing; image and colors are untouched;
//   2  the header test failed, the file is shorter than its fixed pieces
//      (image and colors untouched), or the byte before the palette is not
//      12 (image holds the decoded rows, colors untouched);
//   3  the picture is over 64000 pixels, no 64000-byte heap block is free or
//      the compressed data is over 64000 bytes; image and colors untouched.
// A read or close that fails once the file is open ends the program with a
// run-time error. The file is never written.
LoadResult LoadPcx(const char* fileName, pc::Block image, Palette& colors);

// The message for LastLoadResult, NUL-terminated.
const char* LoadResultText();

// Decodes run-length rows from the first size bytes of data into image (a
// block laid out as a Picture) with a row stride of 320: rowCount rows (at
// least one), each ending once bytesPerLine bytes or more have been decoded.
// Never writes outside the picture's PictureSize bytes and never reads past
// the first size bytes of data; decoding stops when either runs out.
void DecodePcxRows(pc::Block data, uint16_t size, uint16_t rowCount, uint16_t bytesPerLine,
                   pc::Block image);
