/*
 * Keeps free memory as a chain of ranges that starts at free_. Allocate walks it upwards and cuts
 * from the front of the first range long enough; Release finds the block's place by address and
 * joins it to the ranges it touches, and Add feeds new memory through Release. Blocks carry no
 * header, so the caller must remember each size. Init discards any earlier list, so it comes
 * before the rest.
 */
#include "dos/heap.h"

namespace dos {

namespace {

const uint32_t kParagraph = 16;
const uint32_t kMostParagraphs = 0xFFFF;

}  // namespace

uint16_t Heap::Paragraphs(uint32_t size) {
  if (size == 0) return 1;
  // Adding the remainder's paragraph after the division cannot overflow, as adding 15 to size
  // first could: 17 bytes give 2.
  const uint32_t paragraphs = size / kParagraph + (size % kParagraph != 0);
  return paragraphs > kMostParagraphs ? 0 : static_cast<uint16_t>(paragraphs);
}

void Heap::Init(uint16_t first, uint16_t end) {
  free_ = 0;
  if (first == 0 || end <= first) return;
  free_ = first;
  WriteFreeRange(first, FreeRange{0, static_cast<uint16_t>(end - first)});
}

void Heap::Add(uint16_t first, uint16_t end) {
  if (first == 0 || end <= first) return;
  // A range that joins the free list is the same as a block given back.
  Release(first, uint32_t{static_cast<uint16_t>(end - first)} * kParagraph);
}

uint16_t Heap::Allocate(uint32_t size) {
  const uint16_t want = Paragraphs(size);
  if (want == 0) return 0;
  uint16_t before = 0;
  for (uint16_t block = free_; block != 0;) {
    const FreeRange range = ReadFreeRange(block);
    if (range.paragraphs >= want) {
      // The front of the range goes to the caller; the rest stays free.
      uint16_t next = range.next;
      // Taking 3 paragraphs from 10 at 0x2000 writes an entry of 7 at 0x2003; an exact fit drops
      // the range from the list.
      if (range.paragraphs > want) {
        next = static_cast<uint16_t>(block + want);
        WriteFreeRange(next, FreeRange{range.next, static_cast<uint16_t>(range.paragraphs - want)});
      }
      if (before == 0) {
        free_ = next;
      } else {
        WriteFreeRange(before, FreeRange{next, ReadFreeRange(before).paragraphs});
      }
      return block;
    }
    before = block;
    block = range.next;
  }
  return 0;
}

void Heap::Release(uint16_t block, uint32_t size) {
  FreeRange released{0, Paragraphs(size)};
  uint16_t before = 0;
  uint16_t after = free_;
  while (after != 0 && after < block) {
    before = after;
    after = ReadFreeRange(after).next;
  }
  released.next = after;
  // Merging upwards comes first, so a block that fills a gap brings the range above along when it
  // joins the one below.
  if (after != 0 && block + released.paragraphs == after) {
    const FreeRange next = ReadFreeRange(after);
    released.paragraphs = static_cast<uint16_t>(released.paragraphs + next.paragraphs);
    released.next = next.next;
  }
  if (before == 0) {
    free_ = block;
    WriteFreeRange(block, released);
    return;
  }
  FreeRange below = ReadFreeRange(before);
  // Joined to the range below, the block needs no entry of its own.
  if (before + below.paragraphs == block) {
    below.paragraphs = static_cast<uint16_t>(below.paragraphs + released.paragraphs);
    below.next = released.next;
  } else {
    below.next = block;
    WriteFreeRange(block, released);
  }
  WriteFreeRange(before, below);
}

uint32_t Heap::LargestFree() const {
  uint16_t largest = 0;
  for (uint16_t block = free_; block != 0;) {
    const FreeRange range = ReadFreeRange(block);
    if (range.paragraphs > largest) largest = range.paragraphs;
    block = range.next;
  }
  return largest * kParagraph;
}

}  // namespace dos
