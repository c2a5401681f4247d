// What a front-end may bring to the simulated PC: a clock of its own, and a
// hook at the program's end that sees every way of ending.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc/pc.h"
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

}  // namespace
