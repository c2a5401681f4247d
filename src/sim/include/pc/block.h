// Blocks in the flat memory of the host, where the simulated PC keeps its
// heap and frame: a Block is the address of its first byte, and its bytes
// are plain loads and stores. The frame's Block also counts the stores
// into it, so that a monitor can tell a frame that stood still since it
// last looked from one the program drew into, without comparing 64000
// bytes at every retrace.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pc {

struct Block {
  uint8_t* bytes;
  // Counts each store through this block; null for a heap block.
  uint64_t* stores = nullptr;

  void NoteStore() const {
    if (stores != nullptr) ++*stores;
  }
};

inline uint8_t ReadByte(Block block, size_t offset) { return block.bytes[offset]; }

inline void WriteByte(Block block, size_t offset, uint8_t value) {
  block.bytes[offset] = value;
  block.NoteStore();
}

inline void FillBytes(Block block, size_t offset, uint8_t value, uint16_t count) {
  __builtin_memset(block.bytes + offset, value, count);
  block.NoteStore();
}

inline void CopyBytes(Block dest, size_t destOffset, Block source, size_t sourceOffset,
                      uint16_t count) {
  uint8_t* to = dest.bytes + destOffset;
  const uint8_t* from = source.bytes + sourceOffset;
  for (uint16_t w = count / 2; w != 0; --w) {
    __builtin_memcpy(to, from, 2);
    to += 2;
    from += 2;
  }
  if (count & 1) *to = *from;
  dest.NoteStore();
}

}  // namespace pc
