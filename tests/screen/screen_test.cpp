// What a VGA monitor shows of mode 13h: the DAC's levels in 8-bit channels,
// the snapshot's colours through the DAC against the slow reference formula
// over every level of every channel, for every way a front-end stores them,
// and what counts as a change between two snapshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screen/screen.h"
#include "support/reference.h"

namespace {

using screen::PixelOrder;
using screen::Stores;

// A DAC whose entries take every level 0 to 63 on each channel, each
// channel in another order, so that a channel read from the wrong place
// shows.
screen::Dac EveryLevel() {
  screen::Dac dac{};
  for (int i = 0; i < screen::kDacEntries; ++i) {
    dac[3 * i] = static_cast<uint8_t>(i % 64);
    dac[3 * i + 1] = static_cast<uint8_t>((5 * i + 7) % 64);
    dac[3 * i + 2] = static_cast<uint8_t>((3 * i + 11) % 64);
  }
  return dac;
}

// Every index, in an order that no row repeats.
std::vector<uint8_t> Indices(int width, int height) {
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return indices;
}

uint32_t Expected(const screen::Dac& dac, uint8_t index, PixelOrder order) {
  const uint32_t r = support::Channel8(dac[3 * index]);
  const uint32_t g = support::Channel8(dac[3 * index + 1]);
  const uint32_t b = support::Channel8(dac[3 * index + 2]);
  return order == PixelOrder::kArgb ? 0xFF000000u | r << 16 | g << 8 | b
                                    : 0xFF000000u | b << 16 | g << 8 | r;
}

TEST(Screen, LevelsScaleToEightBitsRounded) {
  using screen::Level8;
  EXPECT_EQ(Level8(0), 0);
  EXPECT_EQ(Level8(1), 4);    // 4.05
  EXPECT_EQ(Level8(31), 125);  // 125.48
  EXPECT_EQ(Level8(32), 130);  // 129.52
  EXPECT_EQ(Level8(63), 255);
}

TEST(Colours, EveryLevelWidensAsTheReference) {
  for (int level = 0; level < 64; ++level) {
    EXPECT_EQ(screen::Level8(static_cast<uint8_t>(level)),
              support::Channel8(static_cast<uint8_t>(level)))
        << "level " << level;
  }
}

TEST(Colours, EveryEntryInEitherOrder) {
  const screen::Dac dac = EveryLevel();
  for (PixelOrder order : {PixelOrder::kArgb, PixelOrder::kAbgr}) {
    uint32_t colours[screen::kDacEntries];
    screen::DacColours(dac.data(), colours, order);
    for (int i = 0; i < screen::kDacEntries; ++i) {
      ASSERT_EQ(colours[i], Expected(dac, static_cast<uint8_t>(i), order)) << "entry " << i;
    }
  }
}

struct Layout {
  const char* name;
  int width, height;
  size_t pitch_bytes;   // between row starts
  size_t offset_words;  // of the first row from a 16-byte boundary
  Stores stores;
};

class Colourise : public testing::TestWithParam<Layout> {};

// Each pixel is its index's colour, and nothing between or after the rows
// is touched.
TEST_P(Colourise, EveryPixelAndNothingElse) {
  const Layout& l = GetParam();
  const screen::Dac dac = EveryLevel();
  uint32_t colours[screen::kDacEntries];
  screen::DacColours(dac.data(), colours);
  const std::vector<uint8_t> indices = Indices(l.width, l.height);
  constexpr uint32_t kUntouched = 0x12345678u;
  const size_t pitch_words = l.pitch_bytes / sizeof(uint32_t);
  // 16-byte aligned storage, with room for the offset and a row after.
  std::vector<uint64_t> storage((l.offset_words + pitch_words * (l.height + 1)) / 2 + 4);
  auto* aligned = reinterpret_cast<uint32_t*>(
      (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
  uint32_t* pixels = aligned + l.offset_words;
  const size_t words = pitch_words * (l.height + 1);
  std::fill(pixels, pixels + words, kUntouched);

  screen::Colourise(indices.data(), l.width, l.height, colours, pixels, l.pitch_bytes, l.stores);

  for (int y = 0; y < l.height + 1; ++y) {
    for (size_t x = 0; x < pitch_words; ++x) {
      const uint32_t got = pixels[y * pitch_words + x];
      if (y < l.height && x < static_cast<size_t>(l.width)) {
        ASSERT_EQ(got, Expected(dac, indices[y * l.width + x], PixelOrder::kArgb))
            << "pixel " << x << ", " << y;
      } else {
        ASSERT_EQ(got, kUntouched) << "outside the rows at " << x << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Colourise,
    testing::Values(
        // The frame into a buffer of its own size (the page, the texture).
        Layout{"FrameBackToBack", 320, 200, 320 * 4, 0, Stores::kCached},
        // An X server's image: rows padded, stored past the cache.
        Layout{"FrameStreamed", 320, 200, 336 * 4, 0, Stores::kStreaming},
        // Rows that start off a 16-byte boundary every other row, and a
        // width that leaves a tail after the last four: the streaming stores
        // fall back where they cannot be used.
        Layout{"StreamedUnaligned", 323, 9, 326 * 4, 0, Stores::kStreaming},
        Layout{"StreamedTail", 322, 5, 324 * 4, 0, Stores::kStreaming},
        // A scaled picture into an encoder's picture with its own stride.
        Layout{"ScaledWithStride", 960, 720, 964 * 4, 3, Stores::kCached}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Snapshot, TakesTheFrameAndTheDacOnly) {
  std::vector<uint8_t> memory(65536, 0xEE);
  for (int i = 0; i < screen::kFrameBytes; ++i) memory[i] = static_cast<uint8_t>(i);
  const screen::Dac dac = EveryLevel();
  screen::Snapshot s;
  s.TakeFrame(memory.data());
  s.TakeDac(dac.data());
  for (int i = 0; i < screen::kFrameBytes; ++i) ASSERT_EQ(s.frame[i], static_cast<uint8_t>(i));
  EXPECT_EQ(s.dac, dac);
  EXPECT_NE(s.frame_version, 0u);
  // Every take is a version of its own, in this snapshot or another.
  screen::Snapshot other;
  other.TakeFrame(memory.data());
  EXPECT_NE(other.frame_version, s.frame_version);
}

TEST(Snapshot, ChangeSinceTellsFrameAndDacApart) {
  screen::Snapshot before;
  before.dac = EveryLevel();
  struct Case {
    const char* name;
    int frame_byte;  // -1: none changed
    int dac_byte;
  };
  const Case cases[] = {
      {"Same", -1, -1},
      {"FirstPixel", 0, -1},
      {"LastPixel", screen::kFrameBytes - 1, -1},
      {"FirstLevel", -1, 0},
      {"LastLevel", -1, screen::kDacBytes - 1},
      {"Both", 31999, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen::Snapshot now = before;
    if (c.frame_byte >= 0) now.frame[c.frame_byte] ^= 1;
    if (c.dac_byte >= 0) now.dac[c.dac_byte] ^= 1;
    const screen::Change change = screen::ChangeSince(before, now);
    EXPECT_EQ(change.frame, c.frame_byte >= 0);
    EXPECT_EQ(change.dac, c.dac_byte >= 0);
    EXPECT_EQ(change.any(), c.frame_byte >= 0 || c.dac_byte >= 0);
  }
}

// Where both versions are known they decide, and the bytes are not looked
// at; where either is not, the bytes do.
TEST(Snapshot, ChangeSinceGoesByTheVersionsWhenBothAreKnown) {
  struct Case {
    const char* name;
    uint64_t before_version, now_version;
    bool bytes_differ;
    bool frame_changed;
  };
  const Case cases[] = {
      {"SameVersion", 7, 7, false, false},
      {"SameVersionOtherBytes", 7, 7, true, false},
      {"OtherVersionSameBytes", 7, 8, false, true},
      {"OtherVersion", 7, 8, true, true},
      {"BeforeUnknown", 0, 8, true, true},
      {"BeforeUnknownSameBytes", 0, 8, false, false},
      {"NowUnknown", 7, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen::Snapshot before;
    before.frame_version = c.before_version;
    screen::Snapshot now = before;
    now.frame_version = c.now_version;
    if (c.bytes_differ) now.frame[100] = 1;
    EXPECT_EQ(screen::ChangeSince(before, now).frame, c.frame_changed);
  }
}

TEST(Snapshot, FollowBecomesTheNewerOneAndSaysWhatDiffered) {
  std::vector<uint8_t> memory(screen::kFrameBytes, 3);
  const screen::Dac dac = EveryLevel();
  screen::Snapshot source;
  source.TakeFrame(memory.data());
  source.TakeDac(dac.data());

  screen::Snapshot kept;
  screen::Change c = kept.Follow(source);
  EXPECT_TRUE(c.frame && c.dac);
  EXPECT_EQ(kept.frame, source.frame);
  EXPECT_EQ(kept.dac, source.dac);
  EXPECT_EQ(kept.frame_version, source.frame_version);

  // The DAC alone moves.
  source.dac[5] ^= 1;
  c = kept.Follow(source);
  EXPECT_FALSE(c.frame);
  EXPECT_TRUE(c.dac);
  EXPECT_EQ(kept.dac, source.dac);

  // A new frame under a new version.
  memory[64] = 9;
  source.TakeFrame(memory.data());
  c = kept.Follow(source);
  EXPECT_TRUE(c.frame);
  EXPECT_FALSE(c.dac);
  EXPECT_EQ(kept.frame[64], 9);
  EXPECT_EQ(kept.frame_version, source.frame_version);
}

}  // namespace
