// The colour cycling narrowed to entries 16 to 200 (narrow/show/cycling.h),
// with everything that knows it built again: the show rotates those entries
// alone and comes round in 185 retraces, the page's test for a rotation
// takes each of its steps, the converter maps brightness onto 16 to 200,
// and the recorder's loop comes round from the earliest key that --loop
// allows, and not from the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "record/run.h"
#include "record/video.h"
#include "screen/screen.h"
#include "sim/machine.h"

namespace {

constexpr int kFirst = 16, kLast = 200, kTurn = 185;
static_assert(FirstCycled == kFirst && LastCycled == kLast, "built with the narrow range");

// A grey picture of 320x200, black in the top row to white in the bottom
// one, each row one level: a mode-13h screen kept pixel for pixel.
std::vector<uint8_t> GreyRows() {
  std::vector<uint8_t> rgba(320 * 200 * 4, 255);
  for (int y = 0; y < 200; ++y) {
    const auto grey = static_cast<uint8_t>(y * 255 / 199);
    for (int x = 0; x < 320; ++x) std::fill_n(&rgba[(y * 320 + x) * 4], 3, grey);
  }
  return convert::FromRgba(rgba.data(), 320, 200, convert::Fit::kInside).pcx;
}

// The gradient as the DAC keeps it, entry i levels i, i shr 1, i shr 2.
screen::Dac GradientLevels() {
  screen::Dac dac;
  for (int i = 0; i < 256; ++i) {
    dac[3 * i] = i & 63;
    dac[3 * i + 1] = (i >> 1) & 63;
    dac[3 * i + 2] = (i >> 2) & 63;
  }
  return dac;
}

struct Shown {
  int exit_code = -1;
  std::vector<screen::Dac> dacs;  // one for every retrace in mode 13h
  screen::Frame frame{};          // the last
};

Shown RunShow(int64_t key_at,
              const std::function<void(const screen::Snapshot&)>& also = nullptr) {
  sim::Machine m;
  m.files().Hold("pics.d", GreyRows());
  record::Options options;
  options.key_at = key_at;
  Shown s;
  record::RecordedHooks hooks;
  hooks.on_retrace = [&](const screen::Snapshot& shown) {
    s.dacs.push_back(shown.dac);
    s.frame = shown.frame;
    if (also) also(shown);
  };
  s.exit_code = record::RunRecorded(m, options, hooks).code;
  return s;
}

TEST(NarrowCycle, TheShowRotatesTheCycledEntriesAloneAndComesRoundInATurn) {
  const Shown s = RunShow(1 + 64 + 2 * kTurn + 20);
  ASSERT_EQ(s.exit_code, 0);
  const screen::Dac gradient = GradientLevels();
  const auto faded_in = std::find(s.dacs.begin(), s.dacs.end(), gradient);
  ASSERT_NE(faded_in, s.dacs.end()) << "the fade-in never reached the gradient";
  const size_t start = faded_in - s.dacs.begin();
  ASSERT_GT(s.dacs.size(), start + 2 * kTurn);
  EXPECT_FALSE(screen::CycledOnce(gradient, gradient));
  for (size_t n = 1; n <= 2 * kTurn; ++n) {
    const screen::Dac& dac = s.dacs[start + n];
    ASSERT_TRUE(screen::CycledOnce(s.dacs[start + n - 1], dac)) << "rotation " << n;
    for (int k = 0; k < 256; ++k) {
      const bool cycled = k >= kFirst && k <= kLast;
      const int from = cycled ? kFirst + (k - kFirst + static_cast<int>(n)) % kTurn : k;
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(dac[3 * k + c], gradient[3 * from + c]) << "entry " << k << " after " << n;
      }
    }
    EXPECT_EQ(dac == gradient, n % kTurn == 0) << "rotation " << n;
  }
}

TEST(NarrowCycle, BrightnessMapsOntoTheCycledEntries) {
  EXPECT_EQ(convert::BrightnessIndex(0, 0, 0, 255), kFirst);
  EXPECT_EQ(convert::BrightnessIndex(255, 255, 255, 255), kLast);
  EXPECT_EQ(convert::BrightnessIndex(255, 255, 255, 0), kFirst) << "transparent is black";
  const Shown s = RunShow(100);
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.frame[0], kFirst);
  EXPECT_EQ(s.frame[199 * 320 + 319], kLast);
  EXPECT_TRUE(std::is_sorted(s.frame.begin(), s.frame.end()));
}

struct MemorySink : record::ByteSink {
  std::vector<uint8_t> bytes;
  bool Append(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  bool Overwrite(uint64_t offset, const uint8_t* data, size_t size) override {
    if (offset + size > bytes.size()) return false;
    std::copy_n(data, size, bytes.begin() + static_cast<ptrdiff_t>(offset));
    return true;
  }
};

// The GIF loop: a turn of 185 retraces is 263.96 cs, 132 frames of 2 cs.
// The earliest key that --loop allows keeps one retrace to spare: the pass
// that sees the key still rotates once, and the fade-out's first retrace
// shows it. Two retraces earlier the turn is not complete.
TEST(NarrowCycle, ALoopComesRoundFromTheEarliestKeyThatLoopAllows) {
  for (const int64_t key_at : {record::kLoopKeyAtLeast, record::kLoopKeyAtLeast - 2}) {
    SCOPED_TRACE("key at retrace " + std::to_string(key_at));
    MemorySink sink;
    record::VideoSettings settings;
    settings.format = record::VideoFormat::kGif;
    settings.loop = true;
    record::VideoExport video(settings, sink);
    size_t total = 0;
    video.OnProgress([&](size_t, size_t all) { total = all; });
    ASSERT_EQ(RunShow(key_at, [&](const screen::Snapshot& shown) { video.Add(shown); }).exit_code,
              0);
    std::string error;
    const auto outcome = video.Finish(error);
    if (key_at == record::kLoopKeyAtLeast) {
      EXPECT_EQ(outcome, record::VideoExport::Outcome::kWritten) << error;
      EXPECT_EQ(total, 132u);
    } else {
      EXPECT_EQ(outcome, record::VideoExport::Outcome::kNothingToShow);
    }
  }
}

}  // namespace
