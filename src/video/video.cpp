// VGA registers used here:
//   3C8h  DAC write index: the entry that the next data writes start at.
//   3C7h  DAC read index: the entry that the next data reads start at.
//   3C9h  DAC data: red, green, blue of one entry; after the third access
//         the DAC steps to the next entry by itself, so one index write
//         serves a whole 768-byte transfer.
//   3DAh  Input status register 1: bit 3 is set during the vertical retrace.
#include "video/video.h"

#include "pc/pc.h"

VideoModeWord SavedVideoMode;

namespace {

const uint16_t DacReadIndexPort = 0x3C7;
const uint16_t DacWriteIndexPort = 0x3C8;
const uint16_t DacDataPort = 0x3C9;
const uint16_t InputStatusPort = 0x3DA;
const uint8_t VerticalRetraceBit = 0x08;

// Rows minus one from which a text screen counts as tall: 43 means 44 rows.
const uint8_t TallTextRows = 43;
// What the BIOS reports after loading the 8x8 font on a 350-line screen.
const uint8_t FortyThreeRows = 42;

uint16_t CallBios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                  uint16_t dx = 0) {
  pc::Registers regs = {ax, bx, cx, dx};
  pc::CallVideoBios(regs);
  return regs.dx;
}

void SetBiosMode(uint8_t mode) { CallBios(mode); }

// Mode 3, then the ROM 8x8 font, which makes the BIOS recompute the rows:
// 50 on a 400-line screen, 43 on a 350-line one. A 43-row screen also needs
// the cursor shape and the print-screen routine that fit 8-line characters.
void RestoreTallText() {
  SetBiosMode(0x03);
  CallBios(0x1112, 0x0000);
  // DL is cleared first so that a BIOS without the font-information service
  // leaves 0 there, which never matches 43 rows.
  uint8_t rows = static_cast<uint8_t>(CallBios(0x1130, 0x0000, 0, 0) & 0xFF);
  if (rows == FortyThreeRows) {
    CallBios(0x0100, 0, 0x0600);
    CallBios(0x1200, 0x0020);
  }
}

void WriteDacEntry(const PaletteEntry& e) {
  pc::OutPort(DacDataPort, e.Red);
  pc::OutPort(DacDataPort, e.Green);
  pc::OutPort(DacDataPort, e.Blue);
}

}  // namespace

void InitVideo() { SavedVideoMode = GetVideoMode(); }

void InitTextDisplay() { CallBios(0x0500); }

VideoModeWord GetVideoMode() {
  pc::Registers regs = {0x0F00, 0, 0, 0};
  pc::CallVideoBios(regs);
  uint8_t mode = static_cast<uint8_t>(regs.ax & 0xFF);
  uint8_t rows = pc::ReadBiosRows();
  uint8_t high = rows >= TallTextRows ? rows : 0;
  return static_cast<VideoModeWord>(high << 8 | mode);
}

void SetVideoMode(VideoModeWord mode) {
  if ((mode >> 8) == 0) {
    SetBiosMode(static_cast<uint8_t>(mode & 0xFF));
  } else {
    RestoreTallText();
  }
}

void WaitRetrace() {
  while ((pc::InPort(InputStatusPort) & VerticalRetraceBit) == 0) {
  }
  while ((pc::InPort(InputStatusPort) & VerticalRetraceBit) != 0) {
  }
}

void PutBlock(uint16_t x, uint16_t y, pc::Block source, uint16_t width, uint16_t height) {
  const pc::Block frame = pc::VideoFrame();
  uint16_t dest = static_cast<uint16_t>(y * ScreenWidth + x);
  uint16_t from = 0;
  for (uint16_t row = 0; row < height; ++row) {
    pc::CopyBytes(frame, dest, source, from, width);
    dest += ScreenWidth;
    from += width;
  }
}

// The 768 bytes of a palette go to the data port as one block: red, green
// and blue of entry 0, then of entry 1, and so on, the DAC's own order.
void SetPalette(const Palette& p) {
  pc::OutPort(DacWriteIndexPort, 0);
  pc::OutPortBytes(DacDataPort, reinterpret_cast<const uint8_t*>(&p), sizeof p);
}

void GetPalette(Palette& p) {
  pc::OutPort(DacReadIndexPort, 0);
  pc::InPortBytes(DacDataPort, reinterpret_cast<uint8_t*>(&p), sizeof p);
}

void BlackPalette() {
  const PaletteEntry black = {0, 0, 0};
  pc::OutPort(DacWriteIndexPort, 0);
  for (uint8_t i = 0;; ++i) {
    WriteDacEntry(black);
    if (i == 255) break;
  }
}
