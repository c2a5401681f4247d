// The fades on the simulated DAC: the bytes written at each of the 64
// steps, their pacing by the retrace, and the whole input range against a
// slow reference formula.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "palette/palette.h"
#include "sim/machine.h"
#include "support/record_view.h"
#include "support/reference.h"

namespace {

using support::Levels;
using Bytes = std::vector<uint8_t>;
using Kind = sim::Event::Kind;

Palette ToPalette(const Levels& bytes) {
  Palette p;
  std::memcpy(&p, bytes.data(), sizeof p);
  return p;
}

Bytes PaletteBytes(const Palette& p) {
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  return Bytes(b, b + sizeof p);
}

// Runs one fade on a machine whose DAC starts at start: FadeIn when target
// is given, FadeOut otherwise.
void RunFade(sim::Machine& m, const Levels& start, const std::optional<Levels>& target) {
  m.vga().SetDacLevels(start);
  m.record().Clear();
  const uint8_t code = m.Run([&] {
    if (target) {
      FadeIn(ToPalette(*target));
    } else {
      FadeOut();
    }
  });
  ASSERT_EQ(code, 0);
}

Bytes Ramp(int first, int last, int step) {
  Bytes out;
  for (int v = first; step > 0 ? v <= last : v >= last; v += step) out.push_back(static_cast<uint8_t>(v));
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One component faded on its own. head and tail are the first and last
// bytes written; a head of 64 bytes is the whole sequence.
struct ComponentCase {
  const char* name;
  bool fade_out;
  uint8_t from;
  uint8_t to;
  Bytes head;
  Bytes tail;
  int at_level_32;
};

class FadeComponentTest : public testing::TestWithParam<ComponentCase> {};

TEST_P(FadeComponentTest, WritesTheListedBytes) {
  const ComponentCase& c = GetParam();
  // Green of entry 7; every other component stays at 0.
  constexpr size_t kAt = 3 * 7 + 1;
  Levels start{};
  start[kAt] = c.from;
  Levels target{};
  target[kAt] = c.to;
  sim::Machine m(support::Recording());
  RunFade(m, start, c.fade_out ? std::nullopt : std::optional<Levels>(target));

  const auto writes = support::Transfers(m.record(), Kind::kPaletteWrite);
  ASSERT_EQ(writes.size(), 64u);
  Bytes seen;
  for (const Bytes& w : writes) {
    ASSERT_EQ(w.size(), 768u);
    seen.push_back(w[kAt]);
    for (size_t k = 0; k < w.size(); ++k) {
      if (k != kAt) {
        ASSERT_EQ(w[k], 0) << "component " << k;
      }
    }
  }
  EXPECT_EQ(Bytes(seen.begin(), seen.begin() + c.head.size()), c.head);
  EXPECT_EQ(Bytes(seen.end() - c.tail.size(), seen.end()), c.tail);
  EXPECT_EQ(seen[63 - 32], c.at_level_32);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FadeComponentTest,
    testing::Values(
        // Truncation toward zero: flooring would write 0 at the first step.
        ComponentCase{"In0To63", false, 0, 63, Concat(Ramp(1, 62, 1), {63, 63}), {}, 32},
        ComponentCase{"In0To1", false, 0, 1, Bytes(64, 1), {}, 1},
        ComponentCase{"In40To10", false, 40, 10, {39, 39, 38, 38}, {11, 10, 10, 10}, 25},
        ComponentCase{"In10To40", false, 10, 40, {11, 11, 12, 12}, {39, 40, 40, 40}, 25},
        ComponentCase{"In63To0", false, 63, 0, Concat(Ramp(62, 0, -1), {0}), {}, 31},
        ComponentCase{"Out63", true, 63, 0, Concat(Ramp(62, 0, -1), {0}), {}, 31},
        ComponentCase{"Out32", true, 32, 0, {31, 31, 30, 30}, {1, 1, 0, 0}, 16},
        ComponentCase{"Out1", true, 1, 0, Bytes(64, 0), {}, 0},
        // The gradient's entry 200 from black: bytes above 63 wrap.
        ComponentCase{"In0To200", false, 0, 200, {255, 254, 253, 252}, {201, 200, 200}, 228},
        ComponentCase{"In0To100", false, 0, 100, {2, 4, 5, 7}, {99, 100}, 50},
        ComponentCase{"In0To50", false, 0, 50, {1, 2, 3, 4}, {50, 50}, 25},
        ComponentCase{"In0To128", false, 0, 128, Ramp(2, 128, 2), {}, 64},
        ComponentCase{"In0To129", false, 0, 129, Concat(Ramp(254, 130, -2), {129}), {}, 192},
        ComponentCase{"In0To255", false, 0, 255, Bytes(64, 255), {}, 255}),
    [](const auto& info) { return std::string(info.param.name); });

Levels Pattern() {
  Levels l{};
  for (size_t k = 0; k < l.size(); ++k) l[k] = static_cast<uint8_t>((k * 37 + 11) % 64);
  return l;
}

// Each step: a retrace, then the write right after it, one index write per
// transfer; nothing before the first step but the one read of the DAC.
void ExpectPacedFade(sim::Machine& m) {
  EXPECT_EQ(support::EventLetters(m.record()), "R" + support::Repeat("VW", 64));
  for (const sim::Event& e : m.record().events()) {
    if (e.kind == Kind::kPaletteRead || e.kind == Kind::kPaletteWrite) {
      EXPECT_EQ(e.start, 0);
      EXPECT_EQ(e.bytes.size(), 768u);
    }
  }
  EXPECT_EQ(m.vga().retraces(), 64);
  // The last write comes when the 64th retrace has ended, not when it began.
  EXPECT_EQ(m.vga().LineInFrame(), sim::kRetraceStartLine + sim::kRetraceLines);
}

TEST(FadeIn, SixtyFourRetracePacedStepsEndingOnTheTargetBytes) {
  sim::Machine m(support::Recording());
  const Levels gradient = support::GradientBytes();
  Palette target = ToPalette(gradient);
  const Bytes before = PaletteBytes(target);
  m.vga().SetDacLevels(Pattern());
  ASSERT_EQ(m.Run([&] { FadeIn(target); }), 0);

  ExpectPacedFade(m);
  EXPECT_EQ(PaletteBytes(target), before) << "the caller's palette changed";
  const auto writes = support::Transfers(m.record(), Kind::kPaletteWrite);
  EXPECT_EQ(writes.back(), Bytes(gradient.begin(), gradient.end()));
  // The palette the DAC held at the call is never written again.
  const Levels start = Pattern();
  for (const Bytes& w : writes) EXPECT_NE(w, Bytes(start.begin(), start.end()));
  // The DAC keeps the low 6 bits: gradient entry 200 (200, 100, 50) shows
  // as (8, 36, 50).
  const Levels dac = m.vga().DacLevels();
  EXPECT_EQ(dac, support::Low6(gradient));
  EXPECT_EQ(dac[600], 8);
  EXPECT_EQ(dac[601], 36);
  EXPECT_EQ(dac[602], 50);
}

TEST(FadeOut, SixtyFourRetracePacedStepsEndingBlack) {
  sim::Machine m(support::Recording());
  m.vga().SetDacLevels(Pattern());
  ASSERT_EQ(m.Run([] { FadeOut(); }), 0);
  ExpectPacedFade(m);
  EXPECT_EQ(support::Transfers(m.record(), Kind::kPaletteWrite).back(), Bytes(768, 0));
  EXPECT_EQ(m.vga().DacLevels(), Levels{});
}

// Every DAC level 0..63 against every target byte 0..255, so that every
// difference byte and every level meets the reference formula; 768
// components per fade.
TEST(FadeIn, EveryStartLevelAndTargetByteMatchTheReference) {
  sim::Machine m(support::Recording());
  std::vector<std::pair<uint8_t, uint8_t>> pairs;
  for (int from = 0; from < 64; ++from) {
    for (int to = 0; to < 256; ++to) pairs.emplace_back(from, to);
  }
  for (size_t first = 0; first < pairs.size(); first += 768) {
    Levels start{}, target{};
    for (size_t k = 0; k < 768; ++k) {
      const auto& [from, to] = pairs[(first + k) % pairs.size()];
      start[k] = from;
      target[k] = to;
    }
    RunFade(m, start, target);
    const auto writes = support::Transfers(m.record(), Kind::kPaletteWrite);
    ASSERT_EQ(writes.size(), 64u);
    for (int step = 0; step < 64; ++step) {
      for (size_t k = 0; k < 768; ++k) {
        ASSERT_EQ(writes[step][k], support::FadeByte(start[k], target[k], 63 - step))
            << "from " << int(start[k]) << " to " << int(target[k]) << " at level "
            << 63 - step;
      }
    }
  }
}

TEST(FadeOut, EveryStartLevelMatchesTheReference) {
  sim::Machine m(support::Recording());
  Levels start{};
  for (size_t k = 0; k < 768; ++k) start[k] = static_cast<uint8_t>(k % 64);
  RunFade(m, start, std::nullopt);
  const auto writes = support::Transfers(m.record(), Kind::kPaletteWrite);
  ASSERT_EQ(writes.size(), 64u);
  for (int step = 0; step < 64; ++step) {
    for (size_t k = 0; k < 768; ++k) {
      ASSERT_EQ(writes[step][k], support::FadeByte(start[k], 0, 63 - step))
          << "from " << int(start[k]) << " at level " << 63 - step;
    }
  }
}

}  // namespace
