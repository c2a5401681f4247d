// The DOS run-time library's first-fit heap of paragraphs, on host memory:
// the test stands in for conventional memory with an array and reaches the
// heap's free-list entries in it as the machine layer does through a
// segment register.
#include "dos/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// The segments from kFirst up to kEnd: 560 KiB, what DOS typically leaves
// a small program, at an odd place as DOS would give it.
constexpr uint16_t kFirst = 0x1A3B;
constexpr uint16_t kEnd = kFirst + 560 * 64;
constexpr uint32_t kParagraph = 16;

std::vector<uint8_t> Memory(uint32_t{kEnd - kFirst} * kParagraph);

uint8_t* At(uint16_t segment) {
  if (segment < kFirst || segment >= kEnd) throw std::out_of_range("segment outside the heap");
  return Memory.data() + static_cast<uint32_t>(segment - kFirst) * kParagraph;
}

}  // namespace

namespace dos {

FreeRange ReadFreeRange(uint16_t segment) {
  FreeRange range;
  std::memcpy(&range, At(segment), sizeof range);
  return range;
}

void WriteFreeRange(uint16_t segment, FreeRange range) {
  std::memcpy(At(segment), &range, sizeof range);
}

}  // namespace dos

namespace {

constexpr uint32_t kSize = uint32_t{kEnd - kFirst} * kParagraph;

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(Memory.begin(), Memory.end(), 0xCC);
    heap_.Init(kFirst, kEnd);
  }

  dos::Heap heap_;
};

TEST_F(HeapTest, AWholeFreshHeapIsOneBlock) {
  EXPECT_EQ(heap_.LargestFree(), kSize);
  EXPECT_EQ(heap_.Allocate(kSize), kFirst);
  EXPECT_EQ(heap_.LargestFree(), 0u);
  EXPECT_EQ(heap_.Allocate(0), 0);
  heap_.Release(kFirst, kSize);
  EXPECT_EQ(heap_.LargestFree(), kSize);
}

// The program's own pattern: the picture buffer, the loader's block behind
// it, the loader's block released, then the buffer.
TEST_F(HeapTest, PictureBufferAndLoaderBlockComeBackWhole) {
  const uint16_t picture = heap_.Allocate(64000);
  ASSERT_EQ(picture, kFirst);
  ASSERT_GE(heap_.LargestFree(), 64000u);
  const uint16_t packed = heap_.Allocate(1234);
  EXPECT_EQ(packed, picture + 4000);  // 64000 bytes are 4000 paragraphs
  heap_.Release(packed, 1234);
  heap_.Release(picture, 64000);
  EXPECT_EQ(heap_.LargestFree(), kSize);
}

// Sizes round up to whole paragraphs, so neighbours never share one.
TEST_F(HeapTest, BlocksTakeWholeParagraphs) {
  const uint32_t sizes[] = {1, 15, 16, 17, 0, 33};
  const uint16_t paragraphs[] = {1, 1, 1, 2, 1, 3};
  uint16_t expected = kFirst;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    EXPECT_EQ(heap_.Allocate(sizes[i]), expected) << "size " << sizes[i];
    expected = static_cast<uint16_t>(expected + paragraphs[i]);
  }
  EXPECT_EQ(heap_.LargestFree(), static_cast<uint32_t>(kEnd - expected) * kParagraph);
}

TEST_F(HeapTest, FirstFitReusesTheLowestHoleThatIsBigEnough) {
  const uint16_t a = heap_.Allocate(1000);
  const uint16_t b = heap_.Allocate(3000);
  const uint16_t c = heap_.Allocate(1000);
  const uint16_t d = heap_.Allocate(5000);
  ASSERT_TRUE(a && b && c && d);
  heap_.Release(b, 3000);
  heap_.Release(d, 5000);
  // 4000 fits only into the hole that d left (merged with the free rest).
  EXPECT_EQ(heap_.Allocate(4000), d);
  // 2000 fits into b's hole, the lowest.
  EXPECT_EQ(heap_.Allocate(2000), b);
}

// Every order of release merges the neighbours back into one block.
TEST_F(HeapTest, ReleaseInAnyOrderMergesNeighbours) {
  const uint32_t sizes[4] = {100, 64000, 7, 64000};
  const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    uint16_t blocks[4];
    for (int i = 0; i < 4; ++i) blocks[i] = heap_.Allocate(sizes[i]);
    for (int i : order) heap_.Release(blocks[i], sizes[i]);
    EXPECT_EQ(heap_.LargestFree(), kSize) << "order " << order[0] << order[1] << order[2]
                                          << order[3];
  }
}

TEST_F(HeapTest, LargestFreeIsExactlyWhatAllocateCanSupply) {
  ASSERT_NE(heap_.Allocate(kSize / 2), 0);
  const uint32_t largest = heap_.LargestFree();
  EXPECT_EQ(heap_.Allocate(largest + 1), 0);
  EXPECT_NE(heap_.Allocate(largest), 0);
}

// The free list lives in the free memory only: whatever the heap does, the
// bytes of a block in use stay as their owner wrote them.
TEST_F(HeapTest, BookkeepingNeverTouchesABlockInUse) {
  const uint32_t sizes[] = {64000, 20, 64000, 3, 500};
  uint16_t blocks[std::size(sizes)];
  for (size_t i = 0; i < std::size(sizes); ++i) {
    blocks[i] = heap_.Allocate(sizes[i]);
    ASSERT_NE(blocks[i], 0);
    std::memset(At(blocks[i]), static_cast<int>(0x10 + i), sizes[i]);
  }
  heap_.Release(blocks[1], sizes[1]);
  heap_.Release(blocks[3], sizes[3]);
  const uint16_t again = heap_.Allocate(10);
  EXPECT_EQ(again, blocks[1]);
  std::memset(At(again), 0x77, 10);
  for (size_t i : {size_t{0}, size_t{2}, size_t{4}}) {
    const uint8_t* p = At(blocks[i]);
    for (uint32_t n = 0; n < sizes[i]; ++n) {
      ASSERT_EQ(p[n], 0x10 + i) << "block " << i << " byte " << n;
    }
  }
}

TEST_F(HeapTest, EmptyBlocksAreDistinct) {
  const uint16_t a = heap_.Allocate(0);
  const uint16_t b = heap_.Allocate(0);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  heap_.Release(a, 0);
  heap_.Release(b, 0);
  EXPECT_EQ(heap_.LargestFree(), kSize);
}

// A program loaded into a small block takes a further block of DOS's, with
// DOS's own bookkeeping paragraph between them: blocks come from whichever
// range holds them, first fit by address, and everything comes back to
// ranges that stay apart. The further range may lie above the first or below.
TEST(HeapRanges, AFurtherRangeServesWhatTheFirstCannot) {
  constexpr uint16_t kSmallEnd = kFirst + 6000;  // 96000 bytes
  constexpr uint16_t kGap = 1;
  struct Case {
    const char* name;
    uint16_t first, first_end, further, further_end;
  };
  const Case cases[] = {
      {"above", kFirst, kSmallEnd, kSmallEnd + kGap, kEnd},
      {"below", kEnd - 6000, kEnd, kFirst, kEnd - 6000 - kGap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(Memory.begin(), Memory.end(), 0xCC);
    dos::Heap heap;
    heap.Init(c.first, c.first_end);
    const uint16_t picture = heap.Allocate(64000);
    ASSERT_EQ(picture, c.first);
    EXPECT_EQ(heap.LargestFree(), 32000u);
    heap.Add(c.further, c.further_end);
    const uint32_t further_size = uint32_t{static_cast<uint16_t>(c.further_end - c.further)} * kParagraph;
    EXPECT_EQ(heap.LargestFree(), further_size);
    const uint16_t packed = heap.Allocate(64000);
    EXPECT_EQ(packed, c.further);
    heap.Release(packed, 64000);
    heap.Release(picture, 64000);
    EXPECT_EQ(heap.LargestFree(), further_size) << "the ranges merged across the gap";
    // Each range whole again: one block of each size fits, and no more.
    EXPECT_EQ(heap.Allocate(further_size), c.further);
    EXPECT_EQ(heap.Allocate(96000), c.first);
    EXPECT_EQ(heap.LargestFree(), 0u);
  }
}

// No range can hold more than 65535 paragraphs; a heap of no segments, or
// one at segment 0, holds nothing.
TEST(HeapLimits, SizesAndRangesThatHoldNothing) {
  dos::Heap heap;
  heap.Init(kFirst, kEnd);
  EXPECT_EQ(heap.Allocate(0xFFFFFFFFu), 0);
  EXPECT_EQ(heap.Allocate(uint32_t{0x10000} * kParagraph), 0);
  heap.Init(kFirst, kFirst);
  EXPECT_EQ(heap.LargestFree(), 0u);
  EXPECT_EQ(heap.Allocate(0), 0);
  heap.Init(0, 0x100);
  EXPECT_EQ(heap.LargestFree(), 0u);
}

}  // namespace
