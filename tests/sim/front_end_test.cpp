// What a front-end may bring to the simulated PC: a clock of its own, a
// hook at every mode set, a hook at the program's end that sees every way
// of ending, and a machine that keeps no record unless asked.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc/pc.h"
#include "sim/clock.h"
#include "sim/machine.h"

namespace {

// Virtual time that remembers every wait.
class WatchedClock : public sim::VirtualClock {
 public:
  void WaitUntil(int64_t line) override {
    waits.push_back(line);
    VirtualClock::WaitUntil(line);
  }
  std::vector<int64_t> waits;
};

// The same, telling the waits that may be passed over from the others.
class PassingClock : public WatchedClock {
 public:
  void PassUntil(int64_t line) override {
    passes.push_back(line);
    VirtualClock::WaitUntil(line);
  }
  std::vector<int64_t> passes;
};

TEST(FrontEnd, MachineWaitsOnTheClockItIsGiven) {
  auto clock = std::make_shared<WatchedClock>();
  sim::MachineOptions options;
  options.clock = clock;
  sim::Machine machine(options);
  machine.Run([] {
    // The retrace wait: the bit set, then clear again.
    while ((pc::InPort(0x3DA) & 0x08) == 0) {}
    while ((pc::InPort(0x3DA) & 0x08) != 0) {}
  });
  EXPECT_EQ(clock->waits, (std::vector<int64_t>{412, 414}));
  EXPECT_EQ(machine.vga().retraces(), 1);
}

// A clock that sleeps sleeps once a frame: the end of the retrace, two
// lines after its start, is passed over, and the program sees the same
// lines as in a plain wait.
TEST(FrontEnd, OnlyTheWaitForTheEndOfTheRetraceMayBePassedOver) {
  auto clock = std::make_shared<PassingClock>();
  sim::MachineOptions options;
  options.clock = clock;
  sim::Machine machine(options);
  machine.Run([] {
    for (int i = 0; i < 2; ++i) {
      while ((pc::InPort(0x3DA) & 0x08) == 0) {}
      while ((pc::InPort(0x3DA) & 0x08) != 0) {}
    }
  });
  EXPECT_EQ(clock->waits, (std::vector<int64_t>{412, 412 + 449}));
  EXPECT_EQ(clock->passes, (std::vector<int64_t>{414, 414 + 449}));
  EXPECT_EQ(machine.vga().retraces(), 2);
}

// Real time moved on never runs back, and a wait up to the line passed to
// returns without sleeping (an hour ahead: a sleep would be the test's
// time limit).
TEST(FrontEnd, RealTimePassedOverStaysAheadUntilTheClockCatchesUp) {
  sim::RealClock clock;
  const int64_t ahead = clock.Now() + 3600 * sim::kLinesPerSecond;
  clock.PassUntil(ahead);
  EXPECT_GE(clock.Now(), ahead);
  clock.WaitUntil(ahead);
  clock.PassUntil(ahead - 10);
  EXPECT_GE(clock.Now(), ahead);
}

TEST(FrontEnd, HaltHookSeesEveryEndBeforeTheUnwind) {
  struct Case {
    const char* name;
    uint32_t heap_bytes;
    void (*program)();
    uint8_t code;
  };
  const Case cases[] = {
      {"Halt", 560 * 1024, [] { pc::Halt(7); }, 7},
      {"RunError", 1000, [] { pc::AllocateBlock(64000); }, 203},
      {"ConsoleBreak", 560 * 1024,
       [] {
         sim::Machine::Current().console().CtrlBreak();
         pc::ConsoleInputStatus();
       },
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::MachineOptions options;
    options.heap_bytes = c.heap_bytes;
    sim::Machine machine(options);
    std::vector<int> seen;
    bool running = false;
    machine.OnHalt([&](uint8_t code) {
      // Still inside the program: nothing has unwound yet.
      running = &sim::Machine::Current() == &machine;
      seen.push_back(code);
    });
    EXPECT_EQ(machine.Run(c.program), c.code);
    EXPECT_EQ(seen, (std::vector<int>{c.code}));
    EXPECT_TRUE(running);
  }
}

TEST(FrontEnd, ModeSetHookSeesEveryModeSetAndNothingElse) {
  sim::Machine machine;
  std::vector<int> bios_calls;
  std::vector<int> mode_sets;
  machine.OnBiosCall([&](const pc::Registers& in) { bios_calls.push_back(in.ax); });
  machine.OnModeSet([&](uint8_t mode) {
    // After the BIOS call hook, with the mode in place.
    EXPECT_EQ(machine.bios().mode(), mode);
    EXPECT_EQ(machine.bios().InMode13h(), (mode & 0x7F) == 0x13);
    mode_sets.push_back(bios_calls.empty() ? -1 : mode);
  });
  machine.Run([] {
    for (uint16_t ax : {0x0F00, 0x0013, 0x0500, 0x0093, 0x1112, 0x0003}) {
      pc::Registers r{};
      r.ax = ax;
      pc::CallVideoBios(r);
    }
  });
  EXPECT_EQ(bios_calls, (std::vector<int>{0x0F00, 0x0013, 0x0500, 0x0093, 0x1112, 0x0003}));
  EXPECT_EQ(mode_sets, (std::vector<int>{0x13, 0x93, 0x03}));
}

TEST(FrontEnd, RecordIsKeptOnlyWhenAsked) {
  const auto program = [] {
    pc::Registers r{};
    r.ax = 0x0013;
    pc::CallVideoBios(r);
    pc::OutPort(0x3C8, 0);
    pc::OutPort(0x3C9, 63);
    while ((pc::InPort(0x3DA) & 0x08) == 0) {}
  };
  sim::Machine plain;
  plain.Run(program);
  EXPECT_TRUE(plain.record().events().empty());
  sim::MachineOptions options;
  options.record_events = true;
  sim::Machine recording(options);
  recording.Run(program);
  EXPECT_FALSE(recording.record().events().empty());
}

}  // namespace
