// The DOS run-time library's first-fit heap, on host memory.
#include "dos/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class HeapTest : public ::testing::Test {
 protected:
  // 560 KiB, what DOS typically leaves a small program.
  static constexpr uint32_t kSize = 560 * 1024;

  void SetUp() override {
    memory_.resize(kSize + 64);
    heap_.Init(memory_.data(), kSize);
  }

  uint8_t* At(void* block) { return static_cast<uint8_t*>(block); }

  std::vector<uint8_t> memory_;
  dos::Heap heap_;
};

TEST_F(HeapTest, AWholeFreshHeapIsOneBlock) {
  const uint32_t largest = heap_.LargestFree();
  EXPECT_LE(largest, kSize);
  EXPECT_GT(largest, kSize - 64);
  void* all = heap_.Allocate(largest);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(heap_.LargestFree(), 0u);
  EXPECT_EQ(heap_.Allocate(1), nullptr);
  heap_.Release(all, largest);
  EXPECT_EQ(heap_.LargestFree(), largest);
}

// The program's own pattern: the picture buffer, the loader's block behind
// it, the loader's block released, then the buffer.
TEST_F(HeapTest, PictureBufferAndLoaderBlockComeBackWhole) {
  const uint32_t before = heap_.LargestFree();
  void* picture = heap_.Allocate(64000);
  ASSERT_NE(picture, nullptr);
  ASSERT_GE(heap_.LargestFree(), 64000u);
  void* packed = heap_.Allocate(1234);
  ASSERT_NE(packed, nullptr);
  EXPECT_GE(At(packed), At(picture) + 64000);  // blocks do not overlap
  heap_.Release(packed, 1234);
  heap_.Release(picture, 64000);
  EXPECT_EQ(heap_.LargestFree(), before);
}

TEST_F(HeapTest, FirstFitReusesTheLowestHoleThatIsBigEnough) {
  void* a = heap_.Allocate(1000);
  void* b = heap_.Allocate(3000);
  void* c = heap_.Allocate(1000);
  void* d = heap_.Allocate(5000);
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
  const uint32_t before = heap_.LargestFree();
  const uint32_t sizes[4] = {100, 64000, 7, 64000};
  const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    void* blocks[4];
    for (int i = 0; i < 4; ++i) blocks[i] = heap_.Allocate(sizes[i]);
    for (int i : order) heap_.Release(blocks[i], sizes[i]);
    EXPECT_EQ(heap_.LargestFree(), before) << "order " << order[0] << order[1] << order[2]
                                           << order[3];
  }
}

TEST_F(HeapTest, LargestFreeIsExactlyWhatAllocateCanSupply) {
  void* a = heap_.Allocate(kSize / 2);
  ASSERT_NE(a, nullptr);
  const uint32_t largest = heap_.LargestFree();
  EXPECT_EQ(heap_.Allocate(largest + 1), nullptr);
  EXPECT_NE(heap_.Allocate(largest), nullptr);
}

TEST_F(HeapTest, EmptyBlocksAreDistinct) {
  void* a = heap_.Allocate(0);
  void* b = heap_.Allocate(0);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  heap_.Release(a, 0);
  heap_.Release(b, 0);
}

TEST(HeapLimits, TooSmallOrMisalignedMemory) {
  alignas(16) uint8_t memory[64];
  dos::Heap heap;
  heap.Init(memory, 4);
  EXPECT_EQ(heap.LargestFree(), 0u);
  EXPECT_EQ(heap.Allocate(1), nullptr);
  // An odd start is rounded up; the block stays inside the memory given.
  heap.Init(memory + 1, 63);
  const uint32_t largest = heap.LargestFree();
  EXPECT_GT(largest, 0u);
  uint8_t* block = static_cast<uint8_t*>(heap.Allocate(largest));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(block, memory + 1);
  EXPECT_LE(block + largest, memory + 64);
  EXPECT_EQ(heap.Allocate(0xFFFFFFFFu), nullptr);
}

}  // namespace
