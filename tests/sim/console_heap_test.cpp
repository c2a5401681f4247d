// Console input and the heap of the simulated PC's run-time library.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "sim/machine.h"
#include "support/record_view.h"
#include "support/reports.h"

namespace {

TEST(Console, StatusAndReadFollowDos) {
  sim::Console c;
  bool waiting = true;
  ASSERT_TRUE(c.Status(waiting));
  EXPECT_FALSE(waiting);
  c.Type('a');
  // An extended key queues two bytes, 0x00 and then the scan code, so with 'a' the count below is
  // 3.
  c.TypeExtended(0x3B);
  ASSERT_TRUE(c.Status(waiting));
  EXPECT_TRUE(waiting);
  EXPECT_EQ(c.Waiting(), 3u) << "the status call removes nothing";
  std::vector<uint8_t> read;
  uint8_t ch = 0;
  while (c.Read(false, ch)) read.push_back(ch);
  EXPECT_EQ(read, (std::vector<uint8_t>{'a', 0x00, 0x3B}));
}

TEST(Console, CtrlCIsABreakOnlyAtTheFront) {
  sim::Console c;
  c.Type('a');
  // Ctrl-C queues behind 'a', so the first status call still succeeds; reading 'a' brings it to
  // the front.
  c.CtrlC();
  bool waiting = false;
  ASSERT_TRUE(c.Status(waiting));
  uint8_t ch = 0;
  ASSERT_TRUE(c.Read(false, ch));
  EXPECT_EQ(ch, 'a');
  EXPECT_FALSE(c.Status(waiting)) << "Ctrl-C at the front is a break";
  ASSERT_TRUE(c.Status(waiting)) << "and it is consumed";
  EXPECT_FALSE(waiting);
}

TEST(Console, CtrlBreakEmptiesTheBufferAndBreaksAheadOfIt) {
  sim::Console c;
  c.Type('a');
  c.Type('b');
  c.CtrlBreak();
  bool waiting = false;
  // The false return is the break itself; 'a' and 'b' are already gone, so the next call finds
  // nothing waiting.
  EXPECT_FALSE(c.Status(waiting));
  ASSERT_TRUE(c.Status(waiting));
  EXPECT_FALSE(waiting);
  EXPECT_EQ(c.Waiting(), 0u);
}

TEST(Console, BreakAtTheStatusCallEndsTheProgramWith255) {
  sim::Machine m;
  m.console().CtrlC();
  bool returned = false;
  EXPECT_EQ(m.Run([&] {
    pc::ConsoleInputStatus();
    // Reached only if the status call returns; on a break, control goes straight back to Run.
    returned = true;
  }), 255);
  EXPECT_FALSE(returned);
  EXPECT_EQ(m.output(), "") << "no message on a console break";
}

TEST(Console, AReadThatWouldWaitForeverInVirtualTimeIsAFault) {
  sim::Machine m;
  EXPECT_THROW(m.Run([] { pc::ConsoleReadRaw(); }), sim::Fault);
}

TEST(Heap, FirstFitInEightByteUnits) {
  sim::Heap heap(64);
  void* a = heap.Allocate(24);
  void* x = heap.Allocate(8);
  void* b = heap.Allocate(13);  // takes 16
  void* y = heap.Allocate(1);   // takes 8
  // The blocks take 24 + 8 + 16 + 8 = 56 of the 64 bytes, leaving 8 at the end.
  ASSERT_TRUE(a && x && b && y);
  EXPECT_EQ(heap.LargestFree(), 8u);
  heap.Release(a, 24);
  heap.Release(b, 13);
  // x still separates the two holes of 24 and 16 bytes, so they cannot merge into 40.
  EXPECT_EQ(heap.LargestFree(), 24u);
  // First fit puts it in the 24-byte hole at the start, not in the 16-byte
  // one that would fit best.
  void* c = heap.Allocate(16);
  ASSERT_NE(c, nullptr);
  // The 24-byte hole is down to 8, so b's old 16 bytes are the largest; a best fit would have left
  // 24.
  EXPECT_EQ(heap.LargestFree(), 16u);
  EXPECT_EQ(heap.Allocate(17), nullptr);
  // InUse adds up the sizes asked for, not the rounded ones: y counts as 1 although it occupies 8.
  EXPECT_EQ(heap.InUse(), 16u + 8 + 1);
  heap.Release(c, 16);
  heap.Release(x, 8);
  heap.Release(y, 1);
  EXPECT_EQ(heap.LargestFree(), 64u);
  EXPECT_EQ(heap.blocks(), 0u);
}

TEST(Heap, DefaultIsWhatDosLeavesFree) {
  sim::Machine m;
  EXPECT_EQ(m.heap().LargestFree(), 560u * 1024);
}

TEST(Heap, ReleaseWithAnotherSizeOrOfNoBlockIsAFault) {
  sim::Heap heap(1024);
  void* block = heap.Allocate(100);
  // 99 and 100 both round up to 104, so the exact size is compared; the refused release leaves the
  // block allocated.
  EXPECT_THROW(heap.Release(block, 99), sim::Fault);
  int other = 0;
  EXPECT_THROW(heap.Release(&other, 4), sim::Fault);
  heap.Release(block, 100);
  EXPECT_THROW(heap.Release(block, 100), sim::Fault);
}

TEST(Heap, AnAllocationThatFailsIsRunTimeError203) {
  sim::MachineOptions options;
  options.heap_bytes = 1000;
  sim::Machine m(options);
  // One byte more than the whole heap.
  EXPECT_EQ(m.Run([] { pc::AllocateBlock(1001); }), 203);
  EXPECT_TRUE(support::IsRunErrorReport(m.output(), 203)) << m.output();
}

}  // namespace
