// The PC as the modules reach it on DOS: the video BIOS, the BIOS data area,
// the VGA ports and frame, and the DOS console.
#include "dos/dos.h"
#include "pc/pc.h"

namespace {

const uint16_t kBiosDataSegment = 0x0040;
const uint16_t kFrameSegment = 0xA000;
const uint8_t kCtrlC = 0x03;

// int 16h services, in AH.
const uint16_t kBiosReadKey = 0x0000;
const uint16_t kBiosKeyStatus = 0x0100;

// int 16h/01h: the key at the front of the BIOS keyboard buffer, left there.
bool BreakKeyWaiting() {
  uint16_t ax = kBiosKeyStatus;
  bool empty;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : : "memory");
  return !empty && static_cast<uint8_t>(ax) == kCtrlC;
}

// int 16h/00h: takes the key at the front of the BIOS keyboard buffer.
void ReadBiosKey() {
  uint16_t ax = kBiosReadKey;
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
}

}  // namespace

namespace pc {

void CallVideoBios(Registers& regs) {
  uint16_t ax = regs.ax, bx = regs.bx, cx = regs.cx, dx = regs.dx;
  // Some services hand back ES:BP (font information), and not every BIOS
  // keeps SI and DI, so all four are saved around the call.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "pushw %%es\n\t"
      "int $0x10\n\t"
      "popw %%es\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
      :
      : "memory", "cc");
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
}

uint8_t ReadBiosRows() {
  uint8_t rows;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movb %%es:0x84, %0\n\t"
      "popw %%es"
      : "=q"(rows)
      : "r"(kBiosDataSegment)
      : "memory");
  return rows;
}

Block VideoFrame() { return Block{kFrameSegment}; }

uint8_t ConsoleInputStatus() {
  uint16_t ax = dos::kInputStatus;
  asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
  // DOS looks for a Ctrl-C at the front of the keyboard buffer in this call
  // and hands it to the break handler. A DOS that leaves it there as the
  // character 03h (some emulators do) gets the same treatment here: the key
  // is taken out and int 23h raised, as DOS would.
  if (BreakKeyWaiting()) {
    ReadBiosKey();
    asm volatile("int $0x23" : : : "memory");
  }
  return static_cast<uint8_t>(ax);
}

uint8_t ConsoleReadRaw() {
  uint16_t ax = dos::kReadWithoutEcho;
  asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
  return static_cast<uint8_t>(ax);
}

}  // namespace pc
