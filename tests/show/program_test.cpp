// The whole program on the simulated PC: how it ends before the show, how
// keys and console breaks end the show, and the DAC at every retrace of a
// whole show against an independent formula.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "pcx/pcx.h"
#include "show/show.h"
#include "sim/machine.h"
#include "support/record_view.h"
#include "support/reports.h"
#include "support/reference.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using support::Levels;
using support::Repeat;

constexpr uint8_t kFrameFill = 0x77;

Bytes Pixels() { return fixture::PatternPixels(fixture::Pattern::kRings); }
Bytes GoodFile() { return fixture::PicturePcx(Pixels(), fixture::GreyPalette()); }

// What a run left behind.
struct Outcome {
  uint8_t exit_code;
  std::string output;
  std::string letters;
  std::vector<uint16_t> bios_ax;
  std::vector<uint8_t> reads;
  std::vector<Levels> dac_at_retrace;  // in mode 13h, as each retrace began
  Bytes first_frame;                   // video memory at the first of them
  Bytes last_frame;                    // and at the last
  Levels dac_after;
  Bytes frame_after;
  uint8_t mode_after;
  size_t left_waiting;
};

// Something typed as the at-th retrace after the switch to mode 13h
// begins; at 0, before the program starts.
struct Typing {
  int at;
  std::function<void(sim::Console&)> type;
};

Outcome RunProgramOn(const support::TempDir& dir, uint32_t heap_bytes,
                     const std::vector<Typing>& typing = {},
                     std::optional<uint8_t> heap_fill = std::nullopt) {
  sim::MachineOptions options;
  options.directory = dir.path();
  options.heap_bytes = heap_bytes;
  sim::Machine m(support::Recording(options));
  if (heap_fill) m.heap().FillNewBlocks(*heap_fill);
  std::memset(m.vga().frame(), kFrameFill, 64000);
  for (const Typing& t : typing) {
    if (t.at == 0) t.type(m.console());
  }
  Outcome run;
  m.vga().OnRetrace([&](int64_t n) {
    if (!m.bios().InMode13h()) return;
    run.dac_at_retrace.push_back(m.vga().DacLevels());
    run.last_frame.assign(m.vga().frame(), m.vga().frame() + 64000);
    if (run.first_frame.empty()) run.first_frame = run.last_frame;
    for (const Typing& t : typing) {
      if (t.at == n) t.type(m.console());
    }
  });
  run.exit_code = m.Run(RunProgram);
  run.output = m.output();
  run.letters = support::EventLetters(m.record());
  run.bios_ax = support::BiosAx(m.record());
  run.reads = support::ConsoleReads(m.record());
  run.dac_after = m.vga().DacLevels();
  run.frame_after.assign(m.vga().frame(), m.vga().frame() + 64000);
  run.mode_after = m.bios().mode();
  run.left_waiting = m.console().Waiting();
  return run;
}

Typing Key(int at, uint8_t ch) {
  return {at, [ch](sim::Console& c) { c.Type(ch); }};
}
Typing Keys(int at, std::string chars) {
  return {at, [chars](sim::Console& c) {
            for (char ch : chars) c.Type(static_cast<uint8_t>(ch));
          }};
}
Typing FunctionKey(int at, uint8_t scan) {
  return {at, [scan](sim::Console& c) { c.TypeExtended(scan); }};
}
Typing CtrlC(int at) {
  return {at, [](sim::Console& c) { c.CtrlC(); }};
}
Typing CtrlBreak(int at) {
  return {at, [](sim::Console& c) { c.CtrlBreak(); }};
}

enum class Break { kNone, kInLoop, kInFlush };

struct EndCase {
  const char* name;
  std::vector<Typing> typing;
  int passes;
  std::vector<uint8_t> reads;
  Break ends_by_break;
  size_t left_waiting;
};

// The record of a whole run, one letter per event (see EventLetters): the
// start-ups and the switch to mode 13h, the black DAC, the fade-in, one
// retrace-rotation-test per pass, the flush and the fade-out, and the
// restore of mode 3.
std::string ExpectedLetters(const EndCase& c) {
  std::string s = "BBBWR" + Repeat("VW", 64) + Repeat("VRWs", c.passes - 1) + "VRW";
  if (c.ends_by_break == Break::kInLoop) return s;
  s += "S" + Repeat("SK", static_cast<int>(c.reads.size()));
  if (c.ends_by_break == Break::kInFlush) return s;
  return s + "sR" + Repeat("VW", 64) + "B";
}

class ShowEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(ShowEndTest, KeysAndBreaks) {
  const EndCase& c = GetParam();
  support::TempDir dir;
  dir.Write("pics.d", GoodFile());
  const Outcome run = RunProgramOn(dir, 560 * 1024, c.typing);

  const bool broke = c.ends_by_break != Break::kNone;
  EXPECT_EQ(run.exit_code, broke ? 255 : 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.letters, ExpectedLetters(c));
  EXPECT_EQ(run.reads, c.reads);
  EXPECT_EQ(run.left_waiting, c.left_waiting);
  const Levels shown = support::Low6(support::GradientBytes());
  if (broke) {
    // No fade-out and no restore: mode 13h with the last rotation.
    EXPECT_EQ(run.bios_ax, (std::vector<uint16_t>{0x0F00, 0x0500, 0x0013}));
    EXPECT_EQ(run.mode_after, 0x13);
    EXPECT_EQ(run.dac_after, support::RotatedDown(shown, c.passes));
    EXPECT_EQ(run.frame_after, Pixels());
  } else {
    EXPECT_EQ(run.bios_ax, (std::vector<uint16_t>{0x0F00, 0x0500, 0x0013, 0x0003}));
    EXPECT_EQ(run.mode_after, 0x03);
    EXPECT_EQ(run.dac_after, Levels{});
  }
  const int first_at = c.typing.front().at;
  ASSERT_EQ(support::ShowPasses(first_at), c.passes);
  const std::vector<Levels> want = support::ShowDacAtRetraces(first_at, broke);
  ASSERT_EQ(run.dac_at_retrace.size(), want.size());
  for (size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(run.dac_at_retrace[r], want[r]) << "retrace " << r + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ShowEndTest,
    testing::Values(
        // Whenever the key comes before the show loop, the show makes one
        // rotation before it looks.
        EndCase{"KeyBeforeStart", {Key(0, ' ')}, 1, {' '}, Break::kNone, 0},
        EndCase{"TypedAhead", {Keys(0, "xy")}, 1, {'x', 'y'}, Break::kNone, 0},
        EndCase{"KeyDuringFadeIn", {Key(10, ' ')}, 1, {' '}, Break::kNone, 0},
        EndCase{"KeyAtTheLastFadeStep", {Key(64, ' ')}, 1, {' '}, Break::kNone, 0},
        EndCase{"KeyDuringCycling", {Key(100, ' ')}, 36, {' '}, Break::kNone, 0},
        EndCase{"FunctionKey", {FunctionKey(100, 0x3B)}, 36, {0x00, 0x3B}, Break::kNone, 0},
        EndCase{"SeveralKeysInOneFrame", {Keys(100, "abc")}, 36, {'a', 'b', 'c'}, Break::kNone, 0},
        // Typed during the fade-out, after the flush: still waiting at the end.
        EndCase{"KeyDuringFadeOutStaysWaiting", {Key(100, ' '), Key(110, 'z')}, 36, {' '},
                Break::kNone, 1},
        EndCase{"CtrlCDuringCycling", {CtrlC(100)}, 36, {}, Break::kInLoop, 0},
        EndCase{"CtrlBreakDuringCycling", {CtrlBreak(100)}, 36, {}, Break::kInLoop, 0},
        // The fades consult nothing of the console: the break is seen at the
        // first key test, after one rotation.
        EndCase{"CtrlCDuringFadeIn", {CtrlC(10)}, 1, {}, Break::kInLoop, 0},
        EndCase{"CtrlCBeforeStart", {CtrlC(0)}, 1, {}, Break::kInLoop, 0},
        EndCase{"CtrlCBehindAKeyEndsTheFlush", {Keys(100, " \x03")}, 36, {' '},
                Break::kInFlush, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole show with the least memory it runs in: the picture buffer and
// the loader's block side by side.
TEST(WholeShow, DacAtEveryRetraceAndThePictureInVideoMemory) {
  support::TempDir dir;
  dir.Write("pics.d", GoodFile());
  const Outcome run = RunProgramOn(dir, 2 * 64000, {Key(320, ' ')});
  ASSERT_EQ(run.exit_code, 0);

  const std::vector<Levels> want = support::ShowDacAtRetraces(320, false);
  ASSERT_EQ(run.dac_at_retrace.size(), 384u);
  ASSERT_EQ(want.size(), 384u);
  for (size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(run.dac_at_retrace[r], want[r]) << "retrace " << r + 1;
  }
  EXPECT_EQ(run.first_frame, Pixels());
  EXPECT_EQ(run.last_frame, Pixels()) << "the show never touches video memory";

  auto entry = [&](int retrace, int k) {
    const Levels& l = run.dac_at_retrace[retrace - 1];
    return Bytes{l[3 * k], l[3 * k + 1], l[3 * k + 2]};
  };
  EXPECT_EQ(entry(1, 200), (Bytes{0, 0, 0}));
  // Retrace 65 begins right after the last fade-in step.
  EXPECT_EQ(entry(65, 0), (Bytes{0, 0, 0}));
  EXPECT_EQ(entry(65, 63), (Bytes{63, 31, 15}));
  EXPECT_EQ(entry(65, 64), (Bytes{0, 32, 16}));
  EXPECT_EQ(entry(65, 128), (Bytes{0, 0, 32}));
  EXPECT_EQ(entry(65, 255), (Bytes{63, 63, 63}));
  // One rotation later.
  EXPECT_EQ(entry(66, 0), (Bytes{0, 0, 0}));
  EXPECT_EQ(entry(66, 1), (Bytes{2, 1, 0}));
  EXPECT_EQ(entry(66, 255), (Bytes{1, 0, 0}));
  // 255 rotations bring the gradient back.
  EXPECT_EQ(run.dac_at_retrace[320 - 1], run.dac_at_retrace[65 - 1]);
  EXPECT_NE(run.dac_at_retrace[319 - 1], run.dac_at_retrace[65 - 1]);
}

// Pictures that cover only part of the screen, on a heap whose memory
// holds a pattern, as memory that another program used would: every pixel
// that the file does not cover is 0.
TEST(WholeShow, PixelsThePictureDoesNotCoverAreZero) {
  constexpr uint8_t kHeapFill = 0xAA;
  auto small = [](int width, int height) {
    fixture::PcxHeaderFields h;
    h.xmax = static_cast<uint16_t>(width - 1);
    h.ymax = static_cast<uint16_t>(height - 1);
    h.bytes_per_line = static_cast<uint16_t>(width);
    Bytes pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(1 + i % 255);
    return std::pair{fixture::BuildPcx(h, fixture::EncodeRows(pixels, width),
                                       fixture::GreyPalette()),
                     pixels};
  };
  struct Case {
    const char* name;
    int width;
    int height;
    std::pair<Bytes, Bytes> file_and_pixels;
  };
  // Rows of a 320-pixel picture whose compressed data ends after 10 rows.
  const Bytes all = Pixels();
  const Bytes ten_rows(all.begin(), all.begin() + 3200);
  const Case cases[] = {
      {"100x50", 100, 50, small(100, 50)},
      {"1x1", 1, 1, small(1, 1)},
      {"DataForTenRowsOnly", 320, 10,
       {fixture::BuildPcx({}, fixture::EncodeRows(ten_rows, 320), fixture::GreyPalette()),
        ten_rows}},
      {"NoDataAtAll", 0, 0, {fixture::BuildPcx({}, {}, fixture::GreyPalette()), {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDir dir;
    dir.Write("pics.d", c.file_and_pixels.first);
    const Outcome run = RunProgramOn(dir, 560 * 1024, {Key(0, ' ')}, kHeapFill);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    Bytes want(64000, 0);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        want[static_cast<size_t>(y) * 320 + x] = c.file_and_pixels.second[y * c.width + x];
      }
    }
    ASSERT_EQ(run.first_frame.size(), want.size());
    size_t stale = 0;
    for (size_t i = 0; i < want.size(); ++i) stale += run.first_frame[i] != want[i];
    EXPECT_EQ(stale, 0u) << "pixels that differ from the picture on black";
  }
}

struct FailureCase {
  const char* name;
  bool has_file;
  Bytes file;
  uint32_t heap_bytes;
  uint8_t exit_code;
  bool run_error;  // the run-time-error report, else the load-failure line
  size_t message_length;
};

fixture::PcxHeaderFields NotPcx() {
  fixture::PcxHeaderFields h;
  h.manufacturer = 0;
  h.version = 0;
  h.bits_per_pixel = 1;
  h.planes = 4;
  return h;
}

fixture::PcxHeaderFields TooTall() {
  fixture::PcxHeaderFields h;
  h.ymax = 204;
  return h;
}

// A good header followed by zeros up to size bytes.
Bytes Truncated(size_t size) {
  Bytes b = fixture::EncodeHeader(fixture::PcxHeaderFields{});
  b.resize(size);
  return b;
}

class BeforeTheShowTest : public testing::TestWithParam<FailureCase> {};

// One line or one report on standard output and nothing else; the display
// never changes: no mode set, no palette access, video memory as it was.
TEST_P(BeforeTheShowTest, EndsWithoutTouchingTheDisplay) {
  const FailureCase& c = GetParam();
  support::TempDir dir;
  if (c.has_file) dir.Write("pics.d", c.file);
  const Outcome run = RunProgramOn(dir, c.heap_bytes, {Key(0, ' ')});

  EXPECT_EQ(run.exit_code, c.exit_code);
  if (c.run_error) {
    EXPECT_TRUE(support::IsRunErrorReport(run.output, c.exit_code)) << run.output;
  } else {
    ASSERT_EQ(std::strlen(LoadFailurePrefix), 17u);
    const std::string message = LoadResultText();
    EXPECT_EQ(message.size(), c.message_length);
    if (c.exit_code == 1) {
      EXPECT_EQ(message, "cannot open file");
    }
    EXPECT_EQ(run.output, LoadFailurePrefix + message + "\r\n");
  }
  EXPECT_EQ(run.letters, "BB");
  EXPECT_EQ(run.bios_ax, (std::vector<uint16_t>{0x0F00, 0x0500}));
  EXPECT_EQ(run.mode_after, 0x03);
  EXPECT_EQ(run.frame_after, Bytes(64000, kFrameFill));
  EXPECT_EQ(run.left_waiting, 1u) << "no key is read";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BeforeTheShowTest,
    testing::Values(
        FailureCase{"NoFile", false, {}, 560 * 1024, 1, false, 16},
        FailureCase{"NotAPcxPicture", true, fixture::BuildPcx(NotPcx(), {1}, fixture::GreyPalette()),
                    560 * 1024, 2, false, 42},
        FailureCase{"WrongMarker", true, fixture::BuildPcx({}, {1}, fixture::GreyPalette(), 11),
                    560 * 1024, 2, false, 42},
        FailureCase{"FileOf500Bytes", true, Truncated(500), 560 * 1024, 2, false, 42},
        FailureCase{"PictureTooTall", true, fixture::BuildPcx(TooTall(), {1}, fixture::GreyPalette()),
                    560 * 1024, 3, false, 27},
        // Room for the picture buffer but not for the loader's block.
        FailureCase{"NoMemoryForTheLoader", true, GoodFile(), 2 * 64000 - 1, 3, false, 27},
        FailureCase{"NoMemoryForThePicture", true, GoodFile(), 63999, 203, true, 0},
        FailureCase{"FileShorterThanItsHeader", true, Truncated(100), 560 * 1024, 100, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
