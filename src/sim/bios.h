// The video BIOS of the simulated PC (int 10h) and the byte of its data
// area at 0040:0084 (text rows on screen minus one).
//
//   00h    set mode AL. Bit 7 set keeps video memory, otherwise the frame is
//          cleared. The rows byte becomes 24 and the frame restarts.
//   01h    set cursor shape CX.
//   05h    select display page AL.
//   0Fh    AL = mode as last set, bit 7 included; AH = columns; BH = page.
//   1112h  load the ROM 8x8 font (text modes): rows byte 49 on a 400-line
//          screen, 42 on a 350-line one.
//   1130h  font information: DL = rows byte, CX = character height.
//   12h    with BL = 20h: select the alternate print-screen routine.
// Every call is recorded with its registers in and out.
#pragma once

#include <cstdint>

#include "pc/pc.h"
#include "sim/record.h"
#include "sim/vga.h"

namespace sim {

class Bios {
 public:
  Bios(Vga& vga, Record& record) : vga_(vga), record_(record) {}

  void Call(pc::Registers& regs);

  // The text screen the user had before the program: 25, 43 or 50 rows of
  // 80-column colour text.
  void StartInText(int rows);

  uint8_t rows_byte() const { return rows_byte_; }
  void set_rows_byte(uint8_t rows) { rows_byte_ = rows; }
  // 400 for VGA text, 350 for EGA-style text.
  int scan_lines() const { return scan_lines_; }
  void set_scan_lines(int lines) { scan_lines_ = lines; }
  // Mode as 0Fh reports it, bit 7 included.
  uint8_t mode() const { return mode_; }
  // Mode sets (00h) since the machine started.
  uint64_t mode_sets() const { return mode_sets_; }
  uint8_t page() const { return page_; }
  uint16_t cursor_shape() const { return cursor_shape_; }
  bool alternate_print_screen() const { return alternate_print_screen_; }
  // What 1130h answers; a BIOS without the service leaves DL alone.
  void set_font_info_supported(bool on) { font_info_supported_ = on; }
  bool IsTextMode() const;
  // The 320x200 mode with 256 colours, with or without the keep-memory bit.
  bool InMode13h() const { return (mode_ & 0x7F) == 0x13; }

 private:
  void SetMode(uint8_t al);
  uint8_t CharacterHeight() const;

  Vga& vga_;
  Record& record_;
  uint8_t mode_ = 0x03;
  uint64_t mode_sets_ = 0;
  uint8_t rows_byte_ = 24;
  int scan_lines_ = 400;
  bool font8x8_ = false;
  uint8_t page_ = 0;
  uint16_t cursor_shape_ = 0x0607;
  bool alternate_print_screen_ = false;
  bool font_info_supported_ = true;
};

}  // namespace sim
