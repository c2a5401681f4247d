// Blocks on DOS: a Block is a segment, and the object it names starts at
// offset 0 of it. A heap block starts on a paragraph, so its segment is its
// address divided by 16; the frame is segment A000h.
//
// The program's own pointers are offsets in its one segment (DS = ES = SS),
// so these functions reach a block through a segment register of its own:
// FS for single bytes, ES and DS around the string instructions. They load
// the register every time: a resident program that runs in an interrupt may
// change FS or GS and is not bound to give them back. Loading a segment
// register is plain real-mode work, the same in virtual-8086 mode, so one
// code path serves both. Offsets go to the CPU in 32-bit registers, the
// address form g++ -m16 uses everywhere, with the upper half zero.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pc {

struct Block {
  uint16_t segment;
};

inline uint8_t ReadByte(Block block, size_t offset) {
  uint8_t value;
  asm volatile(
      "movw %w1, %%fs\n\t"
      "movb %%fs:(%2), %0"
      : "=q"(value)
      : "r"(block.segment), "r"(offset)
      : "memory");
  return value;
}

inline void WriteByte(Block block, size_t offset, uint8_t value) {
  asm volatile(
      "movw %w0, %%fs\n\t"
      "movb %2, %%fs:(%1)"
      :
      : "r"(block.segment), "r"(offset), "q"(value)
      : "memory");
}

inline void FillBytes(Block block, size_t offset, uint8_t value, uint16_t count) {
  uint32_t di = offset;
  uint32_t cx = count;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n\t"
      "addr32 rep stosb\n\t"
      "popw %%es"
      : "+D"(di), "+c"(cx)
      : [segment] "r"(block.segment), "a"(value)
      : "memory");
}

// DS changes for the copy, so nothing in the asm may address the program's
// own memory between the push and the pop.
inline void CopyBytes(Block dest, size_t dest_offset, Block source, size_t source_offset,
                      uint16_t count) {
  uint32_t di = dest_offset;
  uint32_t si = source_offset;
  uint32_t cx = count / 2;
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %w[to], %%es\n\t"
      "movw %w[from], %%ds\n\t"
      "addr32 rep movsw\n\t"
      "movl %[odd], %%ecx\n\t"
      "addr32 rep movsb\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+D"(di), "+S"(si), "+c"(cx)
      : [to] "r"(dest.segment), [from] "r"(source.segment),
        [odd] "r"(static_cast<uint32_t>(count & 1))
      : "memory");
}

}  // namespace pc
