// Types that every module of picshow shares: the picture, the palette, the
// video mode word and the loader's result code.
#pragma once

#include <stdint.h>

// Mode 13h: 320 x 200 pixels, one byte per pixel, each byte an index into
// the 256 colour registers of the VGA DAC.
const uint16_t ScreenWidth = 320;
const uint16_t ScreenHeight = 200;
const uint16_t PictureSize = 64000;  // ScreenWidth * ScreenHeight

// The DAC keeps the low 6 bits of each byte written, so levels run from 0
// to 63. A PaletteEntry may still carry larger bytes on their way to the DAC.
struct PaletteEntry {
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
};

// The 256 entries in DAC order: the 768 bytes of one DAC transfer.
struct Palette {
  PaletteEntry Entries[256];
};
static_assert(sizeof(Palette) == 768, "a palette is one 768-byte DAC transfer");

// 200 rows of 320 bytes, top row first, left pixel first: the layout of the
// mode-13h frame at A000:0000. The program keeps its picture in a heap block
// of this layout, reached as a pc::Block, since on DOS such a block lies
// beyond the program's own segment.
struct Picture {
  uint8_t Pixels[PictureSize];
};
static_assert(sizeof(Picture) == PictureSize, "a picture is one mode-13h frame");

// Low byte: the BIOS video mode as int 10h/0Fh reports it (bit 7 included).
// High byte: rows on screen minus one for text screens of 44 rows or more,
// else 0. A non-zero high byte asks SetVideoMode to rebuild a tall text screen.
typedef uint16_t VideoModeWord;

// 0 loaded; 1 cannot open; 2 not an acceptable picture; 3 over a size limit.
// 4 and 5 have messages but are never produced.
typedef uint8_t LoadResult;
