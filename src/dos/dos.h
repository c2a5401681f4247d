// What the parts of the DOS machine layer share: the DOS services and their
// call, far addresses of the program's memory and the start-up's results.
#pragma once

#include <stdint.h>

extern "C" {
// The program's segment (that of its PSP) and the segment just past the
// memory that DOS gave it, both set by the start-up.
extern uint16_t dos_program_segment;
extern uint16_t dos_memory_top;

// The interrupt handlers of the start-up, for the vectors 23h and 24h.
void dos_break_handler();
void dos_critical_error_handler();

// Labels of the linker script. The address of __program_paragraphs is the
// program's size in paragraphs, PSP, image, static storage and stack: the
// heap starts that many paragraphs above the program's segment.
extern uint8_t __program_paragraphs[];
}

namespace dos {

// The int 21h services that the program calls, as the value of AX: the
// function number in AH, and in AL the sub-function where there is one.
const uint16_t kReadWithoutEcho = 0x0700;
const uint16_t kInputStatus = 0x0B00;
const uint16_t kSetVector = 0x2500;  // AL: the vector; DS:DX: the handler
const uint16_t kGetVector = 0x3500;  // AL: the vector; the handler comes back in ES:BX
const uint16_t kOpenForReadWrite = 0x3D02;
const uint16_t kClose = 0x3E00;
const uint16_t kRead = 0x3F00;
const uint16_t kWrite = 0x4000;
const uint16_t kSeekFromStart = 0x4200;
const uint16_t kSeekFromCurrent = 0x4201;
const uint16_t kSeekFromEnd = 0x4202;
const uint16_t kGetDeviceInformation = 0x4400;
const uint16_t kAllocateMemory = 0x4800;  // BX: paragraphs; the segment comes back in AX
const uint16_t kFreeMemory = 0x4900;      // ES: the segment of the block
const uint16_t kEndProgram = 0x4C00;  // AL: the exit code

// The standard output's handle.
const uint16_t kStandardOutput = 1;

// A real-mode address: what DOS takes in DS:DX.
struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

// The program's own memory is addressed by 32-bit offsets from its segment,
// all below 64 KiB; DOS wants a segment and a 16-bit offset. The offset is
// kept below 16 so that a buffer of up to 65520 bytes fits behind it.
inline FarAddress ToFar(const void* p) {
  const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  return FarAddress{static_cast<uint16_t>(dos_program_segment + (offset >> 4)),
                    static_cast<uint16_t>(offset & 0xF)};
}

// The registers of an int 21h call. ds defaults to the program's segment.
struct DosRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t ds;
};

// int 21h. Returns true when DOS reports an error (carry set); AX then holds
// DOS's error code. On return regs holds AX, BX, CX and DX as DOS left them.
bool CallDos(DosRegisters& regs);

// An interrupt vector as DOS reads it (int 21h, 35h), and DOS pointing one
// at handler (25h).
FarAddress ReadVector(uint8_t vector);
void WriteVector(uint8_t vector, FarAddress handler);

// The run-time-error report for code at place (an address in the program),
// then the end of the program with code as exit code.
[[noreturn]] void RunError(uint8_t code, const void* place);

}  // namespace dos
