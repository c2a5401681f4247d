// The rotation of a range of DAC entries: where every entry's colour goes,
// one read and one write of the DAC per call, and no waiting.
#include <gtest/gtest.h>

#include <vector>

#include "palette/palette.h"
#include "video/video.h"
#include "sim/machine.h"
#include "support/record_view.h"
#include "support/reference.h"

namespace {

using support::Levels;

// 256 different colours in 6-bit levels: entry i is (i mod 64, i div 64, 63 - i mod 64).
Levels Distinct() {
  Levels l{};
  for (int i = 0; i < 256; ++i) {
    l[3 * i] = static_cast<uint8_t>(i % 64);
    l[3 * i + 1] = static_cast<uint8_t>(i / 64);
    l[3 * i + 2] = static_cast<uint8_t>(63 - i % 64);
  }
  return l;
}

// Which old entry each new entry holds, counted as a position within the
// range that moves by one, modulo the range's length.
int OldEntry(int k, int first, int last, int direction) {
  if (k < first || k > last) return k;
  const int length = last - first + 1;
  const int step = direction > 0 ? length - 1 : 1;
  return first + (k - first + step) % length;
}

struct RotationCase {
  const char* name;
  uint8_t first;
  uint8_t last;
  int8_t direction;
  // A few (new entry, old entry) pairs spelled out.
  std::vector<std::pair<int, int>> spots;
};

class RotationTest : public testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, MovesEveryEntryOnePlace) {
  const RotationCase& c = GetParam();
  sim::Machine m(support::Recording());
  const Levels before = Distinct();
  m.vga().SetDacLevels(before);
  ASSERT_EQ(m.Run([&] { RotatePalette(c.first, c.last, c.direction); }), 0);

  const Levels after = m.vga().DacLevels();
  auto entry = [](const Levels& l, int i) {
    return std::vector<uint8_t>{l[3 * i], l[3 * i + 1], l[3 * i + 2]};
  };
  for (const auto& [now, old] : c.spots) {
    EXPECT_EQ(entry(after, now), entry(before, old)) << "entry " << now;
  }
  for (int k = 0; k < 256; ++k) {
    ASSERT_EQ(entry(after, k), entry(before, OldEntry(k, c.first, c.last, c.direction)))
        << "entry " << k;
  }
  // One read and one whole write, with no retrace wait in between.
  EXPECT_EQ(support::EventLetters(m.record()), "RW");
  EXPECT_EQ(m.vga().retraces(), 0);
  EXPECT_EQ(m.clock().Now(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotationTest,
    testing::Values(
        RotationCase{"ShowsCall", 1, 255, -1, {{0, 0}, {1, 2}, {254, 255}, {255, 1}}},
        RotationCase{"Upward", 1, 255, 1, {{0, 0}, {1, 255}, {2, 1}, {255, 254}}},
        RotationCase{"AllDown", 0, 255, -1, {{0, 1}, {255, 0}}},
        RotationCase{"AllUp", 0, 255, 1, {{0, 255}, {1, 0}}},
        RotationCase{"DirectionZeroIsDown", 1, 255, 0, {{1, 2}, {255, 1}}},
        RotationCase{"DirectionMinus128IsDown", 1, 255, -128, {{1, 2}, {255, 1}}},
        RotationCase{"Direction127IsUp", 1, 255, 127, {{1, 255}, {2, 1}}},
        RotationCase{"FirstEqualsLastDown", 7, 7, -1, {{7, 7}}},
        RotationCase{"FirstEqualsLastUp", 255, 255, 1, {{255, 255}}},
        RotationCase{"SwapDown", 10, 11, -1, {{10, 11}, {11, 10}, {9, 9}, {12, 12}}},
        RotationCase{"SwapUp", 10, 11, 1, {{10, 11}, {11, 10}}},
        RotationCase{"MiddleRangeUp", 100, 150, 5, {{99, 99}, {100, 150}, {150, 149}, {151, 151}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RotatePalette, TwoHundredFiftyFiveCallsBringTheDacBack) {
  for (int8_t direction : {int8_t{-1}, int8_t{1}}) {
    sim::Machine m(support::Recording());
    const Levels start = Distinct();
    m.vga().SetDacLevels(start);
    ASSERT_EQ(m.Run([&] {
      for (int i = 0; i < 254; ++i) RotatePalette(1, 255, direction);
    }), 0);
    EXPECT_NE(m.vga().DacLevels(), start);
    ASSERT_EQ(m.Run([&] { RotatePalette(1, 255, direction); }), 0);
    EXPECT_EQ(m.vga().DacLevels(), start) << "direction " << int(direction);
  }
}

// The rotation works on what the DAC keeps, so a byte written above 63
// moves on as its low 6 bits.
TEST(RotatePalette, RotatesTheLevelsTheDacKeeps) {
  sim::Machine m(support::Recording());
  const Levels gradient = support::GradientBytes();
  ASSERT_EQ(m.Run([&] {
    Palette p;
    for (int i = 0; i < 256; ++i) p.Entries[i] = {gradient[3 * i], gradient[3 * i + 1], gradient[3 * i + 2]};
    SetPalette(p);
    RotatePalette(1, 255, -1);
  }), 0);
  EXPECT_EQ(m.vga().DacLevels(), support::RotatedDown(support::Low6(gradient), 1));
  const auto writes = support::Transfers(m.record(), sim::Event::Kind::kPaletteWrite);
  ASSERT_EQ(writes.size(), 2u);
  for (uint8_t b : writes[1]) EXPECT_LT(b, 64);
}

}  // namespace
