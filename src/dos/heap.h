// The run-time library's heap: a first-fit allocator over one range of
// memory, the memory that DOS gives the program beyond its own image and
// stack. Free blocks are kept in a list sorted by address, stored inside the
// free memory itself, and neighbours are merged on release, so the heap
// needs no memory of its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

class Heap {
 public:
  // The heap covers size bytes from start; start is rounded up to the unit
  // of allocation and size down.
  void Init(uint8_t* start, uint32_t size);

  // The lowest free block of at least size bytes, or nullptr when none is
  // left. A block of 0 bytes takes one unit, so every block has its own
  // address.
  void* Allocate(uint32_t size);

  // Gives back a block of Allocate, with the size it was allocated with.
  void Release(void* block, uint32_t size);

  // The largest size that Allocate can still supply.
  uint32_t LargestFree() const;

 private:
  struct FreeBlock {
    FreeBlock* next;
    uint32_t size;  // bytes, a multiple of kUnit
  };
  // Every block starts and ends on a unit, so a free list node fits in any
  // free block.
  static const uint32_t kUnit = (sizeof(FreeBlock) + 7) & ~7u;

  static uint32_t RoundUp(uint32_t size);

  FreeBlock* free_ = nullptr;
};

}  // namespace dos
