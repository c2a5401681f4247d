// Keyboard input through the DOS console: the status test, the unechoed
// read and the flush, with the console break the status call acts on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "sim/machine.h"
#include "support/record_view.h"

namespace {

struct FlushCase {
  const char* name;
  std::function<void(sim::Console&)> type;
  uint8_t exit_code;
  std::vector<uint8_t> reads;
  // The record: s status 00h, S status FFh, K a read.
  std::string letters;
  size_t left_waiting;
};

class FlushKeysTest : public testing::TestWithParam<FlushCase> {};

TEST_P(FlushKeysTest, DiscardsWhatIsWaitingAndNoMore) {
  const FlushCase& c = GetParam();
  sim::Machine m(support::Recording());
  c.type(m.console());
  EXPECT_EQ(m.Run([] { FlushKeys(); }), c.exit_code);
  EXPECT_EQ(support::ConsoleReads(m.record()), c.reads);
  EXPECT_EQ(support::EventLetters(m.record()), c.letters);
  EXPECT_EQ(m.console().Waiting(), c.left_waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, FlushKeysTest,
    testing::Values(
        FlushCase{"Nothing", [](sim::Console&) {}, 0, {}, "s", 0},
        FlushCase{"FunctionKeyIsTwoCharacters", [](sim::Console& c) { c.TypeExtended(0x3B); },
                  0, {0x00, 0x3B}, "SKSKs", 0},
        FlushCase{"SeveralKeys",
                  [](sim::Console& c) {
                    for (char ch : std::string("abc\r")) c.Type(static_cast<uint8_t>(ch));
                  },
                  0, {'a', 'b', 'c', '\r'}, "SKSKSKSKs", 0},
        // The status call acts on a Ctrl-C when it reaches the front: the
        // program ends there, and what was typed behind it stays.
        FlushCase{"CtrlCAtTheFrontEnds",
                  [](sim::Console& c) {
                    c.Type('a');
                    c.CtrlC();
                    c.Type('b');
                  },
                  255, {'a'}, "SK", 1},
        // Ctrl-Break is noticed ahead of everything waiting.
        FlushCase{"CtrlBreakEnds",
                  [](sim::Console& c) {
                    c.Type('a');
                    c.CtrlBreak();
                  },
                  255, {}, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyWaiting, NeverRemovesWhatIsWaiting) {
  sim::Machine m(support::Recording());
  std::vector<bool> seen;
  ASSERT_EQ(m.Run([&] {
    seen.push_back(KeyWaiting());
    sim::Machine::Current().console().Type('x');
    seen.push_back(KeyWaiting());
    seen.push_back(KeyWaiting());
  }), 0);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(m.console().Waiting(), 1u);
  EXPECT_TRUE(support::ConsoleReads(m.record()).empty());
}

// The unechoed read does not check for Ctrl-C: it comes back as 03h.
TEST(ReadKeyRaw, ReturnsCtrlCAsACharacter) {
  sim::Machine m(support::Recording());
  m.console().CtrlC();
  m.console().TypeExtended(0x48);
  std::vector<uint8_t> read;
  ASSERT_EQ(m.Run([&] {
    for (int i = 0; i < 3; ++i) read.push_back(ReadKeyRaw());
  }), 0);
  EXPECT_EQ(read, (std::vector<uint8_t>{0x03, 0x00, 0x48}));
}

}  // namespace
