#include "dos/heap.h"

namespace dos {

uint32_t Heap::RoundUp(uint32_t size) {
  if (size == 0) return kUnit;
  if (size > UINT32_MAX - (kUnit - 1)) return 0;  // fits nowhere
  return (size + kUnit - 1) & ~(kUnit - 1);
}

void Heap::Init(uint8_t* start, uint32_t size) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(start);
  const uint32_t skip = static_cast<uint32_t>((kUnit - address % kUnit) % kUnit);
  free_ = nullptr;
  if (size <= skip) return;
  const uint32_t usable = (size - skip) & ~(kUnit - 1);
  if (usable == 0) return;
  free_ = reinterpret_cast<FreeBlock*>(start + skip);
  free_->next = nullptr;
  free_->size = usable;
}

void* Heap::Allocate(uint32_t size) {
  const uint32_t want = RoundUp(size);
  if (want == 0) return nullptr;
  for (FreeBlock** link = &free_; *link != nullptr; link = &(*link)->next) {
    FreeBlock* block = *link;
    if (block->size < want) continue;
    if (block->size == want) {
      *link = block->next;
    } else {
      // The front of the block goes to the caller; the rest stays free.
      FreeBlock* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<uint8_t*>(block) + want);
      rest->next = block->next;
      rest->size = block->size - want;
      *link = rest;
    }
    return block;
  }
  return nullptr;
}

void Heap::Release(void* memory, uint32_t size) {
  FreeBlock* block = static_cast<FreeBlock*>(memory);
  block->size = RoundUp(size);
  FreeBlock* before = nullptr;
  FreeBlock* after = free_;
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  if (after != nullptr &&
      reinterpret_cast<uint8_t*>(block) + block->size == reinterpret_cast<uint8_t*>(after)) {
    block->size += after->size;
    block->next = after->next;
  }
  if (before == nullptr) {
    free_ = block;
  } else if (reinterpret_cast<uint8_t*>(before) + before->size ==
             reinterpret_cast<uint8_t*>(block)) {
    before->size += block->size;
    before->next = block->next;
  } else {
    before->next = block;
  }
}

uint32_t Heap::LargestFree() const {
  uint32_t largest = 0;
  for (const FreeBlock* block = free_; block != nullptr; block = block->next) {
    if (block->size > largest) largest = block->size;
  }
  return largest;
}

}  // namespace dos
