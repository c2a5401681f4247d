/*
 * Answers int 10h calls from a small set of mode, font, page and cursor fields. Call lets the VGA
 * catch up, dispatches on AH, then records the registers as they came in and went out. An unknown
 * function changes no state here but is still recorded.
 */
#include "sim/bios.h"

namespace sim {

bool Bios::IsTextMode() const {
  const uint8_t m = mode_ & 0x7F;
  return m <= 0x03 || m == 0x07;
}

uint8_t Bios::CharacterHeight() const {
  if (!IsTextMode()) return 8;
  if (font8x8_) return 8;
  return scan_lines_ == 350 ? 14 : 16;
}

void Bios::StartInText(int rows) {
  mode_ = 0x03;
  page_ = 0;
  // 43 rows of 8 lines take 344 of the 350, and 50 rows fill 400 exactly.
  font8x8_ = rows != 25;
  scan_lines_ = rows == 43 ? 350 : 400;
  rows_byte_ = static_cast<uint8_t>(rows - 1);
}

void Bios::SetMode(uint8_t al) {
  // Stored first, because IsTextMode below judges the new mode.
  mode_ = al;
  ++mode_sets_;
  rows_byte_ = 24;
  font8x8_ = false;
  page_ = 0;
  cursor_shape_ = 0x0607;
  alternate_print_screen_ = false;
  // Mode 3 comes back as VGA text of 400 lines.
  if (IsTextMode()) scan_lines_ = 400;
  if ((al & 0x80) == 0) vga_.ClearFrame();
  vga_.RestartFrame();
}

void Bios::Call(pc::Registers& regs) {
  vga_.CatchUp();
  Event e{Event::Kind::kBiosCall};
  e.in = regs;
  const uint8_t ah = regs.ax >> 8;
  const uint8_t al = regs.ax & 0xFF;
  switch (ah) {
    case 0x00:
      SetMode(al);
      break;
    case 0x01:
      cursor_shape_ = regs.cx;
      break;
    case 0x05:
      page_ = al;
      break;
    case 0x0F:
      // In mode 13h this gives AX = 2813h: 40 columns, mode 13h.
      regs.ax = static_cast<uint16_t>((IsTextMode() ? 80 : 40) << 8 | mode_);
      regs.bx = static_cast<uint16_t>(page_ << 8 | (regs.bx & 0xFF));
      break;
    case 0x11:
      if (al == 0x12 && IsTextMode()) {
        font8x8_ = true;
        rows_byte_ = static_cast<uint8_t>(scan_lines_ / 8 - 1);
      } else if (al == 0x30 && font_info_supported_) {
        regs.cx = CharacterHeight();
        regs.dx = static_cast<uint16_t>((regs.dx & 0xFF00) | rows_byte_);
      }
      break;
    case 0x12:
      if ((regs.bx & 0xFF) == 0x20) alternate_print_screen_ = true;
      break;
    default:
      break;
  }
  e.out = regs;
  // Ends any open DAC transfer, so that later bytes cannot join an event recorded before this
  // call.
  record_.CloseTransfer();
  record_.Add(std::move(e));
}

}  // namespace sim
