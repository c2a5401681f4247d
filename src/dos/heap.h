// The run-time library's heap: a first-fit allocator over the memory that
// DOS gives the program beyond its own image and stack. It hands out whole
// paragraphs (16 bytes), so that every block starts at offset 0 of a segment
// of its own and is named by that segment; a block of up to 64 KiB is then
// reached with 16-bit offsets from it, in real and virtual-8086 mode alike.
//
// Free ranges are kept in a list sorted by address, one entry in the first
// paragraph of each free range, and neighbours are merged on release, so the
// heap needs no memory of its own. That memory lies outside the program's
// segment: the heap reaches its entries through ReadFreeRange and
// WriteFreeRange, which the machine layer provides (and the host test, over
// an array).
#pragma once

#include <stdint.h>

namespace dos {

// The entry at the start of a free range.
struct FreeRange {
  uint16_t next;        // segment of the next free range above, 0 after the last
  uint16_t paragraphs;  // length of this one
};

FreeRange ReadFreeRange(uint16_t segment);
void WriteFreeRange(uint16_t segment, FreeRange range);

class Heap {
 public:
  // The heap covers the segments from first up to, not including, end.
  // Segment 0 holds the interrupt vectors and is never part of it.
  void Init(uint16_t first, uint16_t end);

  // Adds the segments from first up to, not including, end: a further range
  // of memory that overlaps neither the heap nor its blocks.
  void Add(uint16_t first, uint16_t end);

  // The segment of the lowest free block of at least size bytes, or 0 when
  // none is left. A block of 0 bytes takes one paragraph, so every block has
  // its own segment.
  uint16_t Allocate(uint32_t size);

  // Gives back a block of Allocate, with the size it was allocated with.
  void Release(uint16_t block, uint32_t size);

  // The largest size in bytes that Allocate can still supply.
  uint32_t LargestFree() const;

 private:
  // Paragraphs for size bytes, 0 for a size that no range can hold.
  static uint16_t Paragraphs(uint32_t size);

  uint16_t free_ = 0;  // segment of the lowest free range, 0 when none
};

}  // namespace dos
