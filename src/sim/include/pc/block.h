// Blocks in the flat memory of the host, where the simulated PC keeps its
// heap and frame: a Block is the address of its first byte, and its bytes
// are plain loads and stores.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pc {

struct Block {
  uint8_t* bytes;
};

inline uint8_t ReadByte(Block block, size_t offset) { return block.bytes[offset]; }

inline void WriteByte(Block block, size_t offset, uint8_t value) {
  block.bytes[offset] = value;
}

inline void FillBytes(Block block, size_t offset, uint8_t value, uint16_t count) {
  __builtin_memset(block.bytes + offset, value, count);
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
}

}  // namespace pc
