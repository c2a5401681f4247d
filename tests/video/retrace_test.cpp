// WaitRetrace returns at the end of a vertical retrace: the one in
// progress, or else the next one.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "sim/machine.h"
#include "video/video.h"

namespace {

constexpr int64_t kRetraceEnd = sim::kRetraceStartLine + sim::kRetraceLines;

TEST(WaitRetrace, DuringTheDisplayReturnsAtTheEndOfTheNextRetrace) {
  sim::Machine m;
  ASSERT_EQ(m.Run([&] {
    SetVideoMode(0x0013);  // the frame starts at its first line
    WaitRetrace();
    EXPECT_EQ(m.clock().Now(), kRetraceEnd);
    EXPECT_EQ(m.vga().retraces(), 1);
    // Right after a retrace has ended: a whole frame to the next end.
    WaitRetrace();
    EXPECT_EQ(m.clock().Now(), kRetraceEnd + sim::kLinesPerFrame);
    EXPECT_EQ(m.vga().retraces(), 2);
  }), 0);
}

// In virtual time the clock only moves while the program polls, so the
// test moves it into the middle of the first retrace itself.
TEST(WaitRetrace, DuringARetraceReturnsWhenThatRetraceEnds) {
  sim::Machine m;
  ASSERT_EQ(m.Run([&] {
    SetVideoMode(0x0013);
    ASSERT_EQ(pc::InPort(0x3DA) & 0x08, 0);
    m.clock().WaitUntil(sim::kRetraceStartLine + 1);
    WaitRetrace();
    EXPECT_EQ(m.clock().Now(), kRetraceEnd);
    EXPECT_EQ(m.vga().retraces(), 1);
  }), 0);
}

}  // namespace
