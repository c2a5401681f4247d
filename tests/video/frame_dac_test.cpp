// The block copy into the mode-13h frame and the DAC transfers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/machine.h"
#include "support/record_view.h"
#include "support/reference.h"
#include "video/video.h"

namespace {

using Kind = sim::Event::Kind;

struct BlockCase {
  const char* name;
  uint16_t x, y, width, height;
};

class PutBlockTest : public testing::TestWithParam<BlockCase> {};

// The source is exactly width x height bytes, so that a read past it is a
// fault under the address sanitizer; every frame byte outside the block
// keeps its old value, the bytes behind the 64000 of mode 13h included.
TEST_P(PutBlockTest, CopiesTheBlockAndNothingElse) {
  const BlockCase& c = GetParam();
  sim::Machine m(support::Recording());
  uint8_t* frame = m.vga().frame();
  std::memset(frame, 0xEE, sim::kVideoWindowBytes);
  std::vector<uint8_t> source(size_t{c.width} * c.height);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 251);

  ASSERT_EQ(m.Run([&] { PutBlock(c.x, c.y, pc::Block{source.data()}, c.width, c.height); }), 0);

  for (size_t at = 0; at < sim::kVideoWindowBytes; ++at) {
    const size_t row = at / 320, column = at % 320;
    const bool inside = at < 64000 && row >= c.y && row < size_t{c.y} + c.height &&
                        column >= c.x && column < size_t{c.x} + c.width;
    const uint8_t want =
        inside ? source[(row - c.y) * c.width + (column - c.x)] : uint8_t{0xEE};
    ASSERT_EQ(frame[at], want) << "row " << row << " column " << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PutBlockTest,
                         testing::Values(BlockCase{"FullFrame", 0, 0, 320, 200},
                                         BlockCase{"OddWidth", 3, 2, 5, 3},
                                         BlockCase{"OneColumnAtTheRightEdge", 319, 10, 1, 190},
                                         BlockCase{"EvenWidthBottomRight", 300, 190, 20, 10},
                                         BlockCase{"WidthZero", 10, 10, 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlackPalette, GetPaletteThenReadsZeros) {
  sim::Machine m(support::Recording());
  support::Levels lit;
  lit.fill(63);
  m.vga().SetDacLevels(lit);
  Palette p;
  std::memset(&p, 0xFF, sizeof p);
  ASSERT_EQ(m.Run([&] {
    BlackPalette();
    GetPalette(p);
  }), 0);
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + 768),
            std::vector<uint8_t>(768, 0));
  // One index write and 768 data writes.
  const auto writes = support::Transfers(m.record(), Kind::kPaletteWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], std::vector<uint8_t>(768, 0));
}

// The bytes go out as they are; the DAC keeps and returns their low 6 bits.
TEST(SetPalette, GetPaletteReturnsTheLowSixBits) {
  sim::Machine m(support::Recording());
  Palette in, out;
  auto* bytes = reinterpret_cast<uint8_t*>(&in);
  for (int k = 0; k < 768; ++k) bytes[k] = static_cast<uint8_t>(k * 91 + 3);
  ASSERT_EQ(m.Run([&] {
    SetPalette(in);
    GetPalette(out);
  }), 0);
  const auto* back = reinterpret_cast<const uint8_t*>(&out);
  for (int k = 0; k < 768; ++k) ASSERT_EQ(back[k], bytes[k] & 0x3F) << "byte " << k;

  EXPECT_EQ(support::EventLetters(m.record()), "WR");
  for (const sim::Event& e : m.record().events()) EXPECT_EQ(e.start, 0);
  const auto writes = support::Transfers(m.record(), Kind::kPaletteWrite);
  EXPECT_EQ(writes[0], std::vector<uint8_t>(bytes, bytes + 768));
}

}  // namespace
