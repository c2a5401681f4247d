// The simulated VGA behind its ports: the DAC's index and 6-bit levels, the
// retrace bit's timing in virtual time, and the frame restarted by a mode
// set.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/pc.h"
#include "sim/machine.h"

namespace {

constexpr uint16_t kReadIndex = 0x3C7, kWriteIndex = 0x3C8, kData = 0x3C9, kStatus = 0x3DA;

TEST(Dac, IndexStepsAfterEveryThirdAccessAndKeepsSixBits) {
  sim::Machine m;
  std::vector<uint8_t> read;
  ASSERT_EQ(m.Run([&] {
    pc::OutPort(kWriteIndex, 5);
    for (uint8_t b : {0x01, 0x42, 0xFF, 0x80, 0x3F, 0xC7}) pc::OutPort(kData, b);
    // Writing to 255 carries on at entry 0.
    pc::OutPort(kWriteIndex, 255);
    for (uint8_t b : {7, 8, 9, 10, 11, 12}) pc::OutPort(kData, b);
    pc::OutPort(kReadIndex, 5);
    for (int i = 0; i < 6; ++i) read.push_back(pc::InPort(kData));
    // A new read index starts again at red.
    pc::InPort(kData);
    pc::OutPort(kReadIndex, 255);
    for (int i = 0; i < 6; ++i) read.push_back(pc::InPort(kData));
  }), 0);
  EXPECT_EQ(read, (std::vector<uint8_t>{0x01, 0x02, 0x3F, 0x00, 0x3F, 0x07, 7, 8, 9, 10, 11, 12}));
  const auto dac = m.vga().DacLevels();
  EXPECT_EQ(dac[3 * 6 + 2], 0x07) << "entry 6 blue";
  EXPECT_EQ(dac[3 * 7], 0) << "entry 7 untouched";
}

TEST(Dac, AnIndexWriteRestartsTheComponentCount) {
  sim::Machine m;
  ASSERT_EQ(m.Run([] {
    pc::OutPort(kWriteIndex, 3);
    pc::OutPort(kData, 50);
    pc::OutPort(kWriteIndex, 3);
    for (uint8_t b : {1, 2, 3, 4}) pc::OutPort(kData, b);
  }), 0);
  const auto dac = m.vga().DacLevels();
  EXPECT_EQ(std::vector<uint8_t>(dac.begin() + 9, dac.begin() + 13),
            (std::vector<uint8_t>{1, 2, 3, 4}));
}

// 3C7h read back tells which index the DAC took last: 03h when a read index
// was set through 3C7h, 00h when a write index was set through 3C8h.
TEST(Dac, StateReadsThreeAfterAReadIndexAndZeroAfterAWriteIndex) {
  sim::Machine m;
  std::vector<uint8_t> states;
  ASSERT_EQ(m.Run([&] {
    pc::OutPort(kReadIndex, 10);
    states.push_back(pc::InPort(kReadIndex));
    pc::InPort(kData);  // a data access leaves the state as it is
    states.push_back(pc::InPort(kReadIndex));
    pc::OutPort(kWriteIndex, 10);
    states.push_back(pc::InPort(kReadIndex));
    pc::OutPort(kData, 1);
    states.push_back(pc::InPort(kReadIndex));
    pc::OutPort(kReadIndex, 0);
    states.push_back(pc::InPort(kReadIndex));
  }), 0);
  EXPECT_EQ(states, (std::vector<uint8_t>{0x03, 0x03, 0x00, 0x00, 0x03}));
}

// Each poll that would see the bit unchanged jumps the clock to its next
// change: the bit's edges, one after another, measured in scan lines.
std::vector<int64_t> Edges(sim::Machine& m, int count) {
  std::vector<int64_t> edges;
  uint8_t last = pc::InPort(kStatus) & 0x08;
  while (static_cast<int>(edges.size()) < count) {
    const uint8_t now = pc::InPort(kStatus) & 0x08;
    if (now != last) edges.push_back(m.clock().Now());
    last = now;
  }
  return edges;
}

TEST(InputStatus, RetraceOfTwoLinesIn449AtMode13hTiming) {
  sim::Machine m;
  std::vector<int64_t> edges;
  ASSERT_EQ(m.Run([&] {
    pc::Registers mode13 = {0x0013, 0, 0, 0};
    pc::CallVideoBios(mode13);
    edges = Edges(m, 6);
  }), 0);
  EXPECT_EQ(edges, (std::vector<int64_t>{412, 414, 861, 863, 1310, 1312}));
  const double hz = static_cast<double>(sim::kLinesPerSecond) / (edges[2] - edges[0]);
  EXPECT_NEAR(hz, 70.086, 0.001);
  EXPECT_EQ(m.vga().retraces(), 3);
}

TEST(InputStatus, AModeSetRestartsTheFrame) {
  sim::Machine m;
  std::vector<int64_t> edges;
  std::vector<int64_t> hooked;
  m.vga().OnRetrace([&](int64_t n) { hooked.push_back(n); });
  ASSERT_EQ(m.Run([&] {
    m.clock().WaitUntil(1000);  // past the first two retraces of the text mode
    pc::Registers mode13 = {0x0013, 0, 0, 0};
    pc::CallVideoBios(mode13);
    edges = Edges(m, 2);
  }), 0);
  EXPECT_EQ(edges, (std::vector<int64_t>{1000 + 412, 1000 + 414}));
  // The text mode's two retraces, then the count starts again at 1.
  EXPECT_EQ(hooked, (std::vector<int64_t>{1, 2, 1}));
}

// The hook runs for every retrace begun, at the program's next access and
// before it takes effect, so it sees the DAC as the display did.
TEST(RetraceHook, SeesEveryRetraceBeforeTheNextAccess) {
  sim::Machine m;
  std::vector<std::pair<int64_t, uint8_t>> seen;
  m.vga().OnRetrace([&](int64_t n) { seen.emplace_back(n, m.vga().DacLevels()[0]); });
  ASSERT_EQ(m.Run([&] {
    pc::Registers mode13 = {0x0013, 0, 0, 0};
    pc::CallVideoBios(mode13);
    pc::OutPort(kWriteIndex, 0);
    pc::OutPort(kData, 9);
    m.clock().WaitUntil(3 * sim::kLinesPerFrame);
    pc::OutPort(kWriteIndex, 0);
    pc::OutPort(kData, 20);
  }), 0);
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, uint8_t>>{{1, 9}, {2, 9}, {3, 9}}));
}

// A long run of data accesses with no index write between them still sees
// a retrace that begins during it, however far the clock has moved, before
// kDataRunPerClockRead accesses have gone by; an index write, a status
// read or a frame access sees it at once.
TEST(RetraceHook, ALongDataRunSeesARetraceWithinABoundedNumberOfAccesses) {
  sim::Machine m;
  int accesses = 0;
  std::vector<int> seen_after;
  m.vga().OnRetrace([&](int64_t) { seen_after.push_back(accesses); });
  ASSERT_EQ(m.Run([&] {
    pc::Registers mode13 = {0x0013, 0, 0, 0};
    pc::CallVideoBios(mode13);
    pc::OutPort(kWriteIndex, 0);
    m.clock().WaitUntil(sim::kRetraceStartLine);
    for (; accesses < 3 * sim::kDataRunPerClockRead; ++accesses) pc::OutPort(kData, 1);
    m.clock().WaitUntil(sim::kLinesPerFrame + sim::kRetraceStartLine);
    pc::OutPort(kWriteIndex, 0);
  }), 0);
  ASSERT_EQ(seen_after.size(), 2u);
  EXPECT_LT(seen_after[0], sim::kDataRunPerClockRead);
  EXPECT_EQ(seen_after[1], 3 * sim::kDataRunPerClockRead);
}

// Each store into the frame through its Block counts, so that a monitor
// may skip a frame whose count stood still; stores into a heap block, and
// reads, do not.
TEST(Frame, EveryStoreThroughItsBlockCountsAndNothingElse) {
  struct Case {
    const char* name;
    void (*program)();
    bool counts;
  };
  const Case cases[] = {
      {"WriteByte", [] { pc::WriteByte(pc::VideoFrame(), 63999, 1); }, true},
      {"FillBytes", [] { pc::FillBytes(pc::VideoFrame(), 10, 2, 300); }, true},
      {"CopyBytes",
       [] {
         const pc::Block heap = pc::AllocateBlock(16);
         pc::CopyBytes(pc::VideoFrame(), 0, heap, 0, 16);
       },
       true},
      {"ModeSetClears",
       [] {
         pc::Registers mode13 = {0x0013, 0, 0, 0};
         pc::CallVideoBios(mode13);
       },
       true},
      {"ModeSetThatKeepsTheFrame",
       [] {
         pc::Registers mode13 = {0x0093, 0, 0, 0};
         pc::CallVideoBios(mode13);
       },
       false},
      {"ReadFile",
       [] {
         pc::FileHandle file = 0;
         if (pc::OpenFile("four", file) != 0) return;
         pc::ReadFile(file, pc::VideoFrame(), 4);
         pc::CloseFile(file);
       },
       true},
      {"ReadByte", [] { (void)pc::ReadByte(pc::VideoFrame(), 5); }, false},
      {"IntoTheHeap",
       [] {
         const pc::Block heap = pc::AllocateBlock(16);
         pc::FillBytes(heap, 0, 7, 16);
         pc::WriteByte(heap, 3, 1);
         pc::CopyBytes(heap, 0, pc::VideoFrame(), 0, 16);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Machine m;
    m.files().Hold("four", {1, 2, 3, 4});
    const uint64_t before = m.vga().frame_stores();
    ASSERT_EQ(m.Run(c.program), 0);
    EXPECT_EQ(m.vga().frame_stores() != before, c.counts);
  }
}

// A block of accesses to one port, as the DAC's 768 levels go out and come
// back in, does what as many single accesses do: the same levels, the same
// record, and a retrace that begins during the block seen at the same
// access, however far into the clock's run of data accesses it starts.
struct Observed {
  std::array<uint8_t, 768> dac{};
  std::vector<uint8_t> read;
  std::vector<std::array<uint8_t, 768>> at_retraces;  // the DAC as each hook saw it
  std::vector<std::pair<sim::Event::Kind, std::vector<uint8_t>>> transfers;
};

Observed RunDacBlocks(bool as_blocks, int accesses_before, bool reading) {
  sim::MachineOptions o;
  o.record_events = true;
  sim::Machine m(o);
  Observed seen;
  m.vga().OnRetrace([&](int64_t) { seen.at_retraces.push_back(m.vga().DacLevels()); });
  std::array<uint8_t, 768> levels;
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(m.Run([&] {
    pc::Registers mode13 = {0x0013, 0, 0, 0};
    pc::CallVideoBios(mode13);
    pc::OutPort(kWriteIndex, 0);
    for (int i = 0; i < accesses_before; ++i) pc::OutPort(kData, 2);
    pc::OutPort(reading ? kReadIndex : kWriteIndex, 0);
    for (int i = 0; i < accesses_before; ++i) {
      if (reading) pc::InPort(kData); else pc::OutPort(kData, 3);
    }
    // The retrace begins while the block is under way.
    m.clock().WaitUntil(sim::kRetraceStartLine);
    seen.read.resize(levels.size());
    const auto count = static_cast<uint16_t>(levels.size());
    if (as_blocks && reading) pc::InPortBytes(kData, seen.read.data(), count);
    if (as_blocks && !reading) pc::OutPortBytes(kData, levels.data(), count);
    for (size_t i = 0; !as_blocks && i < levels.size(); ++i) {
      if (reading) seen.read[i] = pc::InPort(kData); else pc::OutPort(kData, levels[i]);
    }
    pc::OutPort(kWriteIndex, 0);
  }), 0);
  seen.dac = m.vga().DacLevels();
  for (const sim::Event& e : m.record().events()) {
    if (e.kind == sim::Event::Kind::kPaletteWrite || e.kind == sim::Event::Kind::kPaletteRead)
      seen.transfers.emplace_back(e.kind, e.bytes);
  }
  return seen;
}

TEST(PortBlocks, DoWhatAsManySingleAccessesDo) {
  for (bool reading : {false, true}) {
    for (int before : {0, 1, sim::kDataRunPerClockRead - 1, sim::kDataRunPerClockRead + 100}) {
      SCOPED_TRACE(testing::Message() << (reading ? "reading" : "writing") << " after "
                                      << before << " data accesses");
      const Observed blocks = RunDacBlocks(true, before, reading);
      const Observed singles = RunDacBlocks(false, before, reading);
      ASSERT_EQ(singles.at_retraces.size(), 1u);
      EXPECT_EQ(blocks.at_retraces, singles.at_retraces);
      EXPECT_EQ(blocks.dac, singles.dac);
      EXPECT_EQ(blocks.read, singles.read);
      EXPECT_EQ(blocks.transfers, singles.transfers);
    }
  }
}

}  // namespace
