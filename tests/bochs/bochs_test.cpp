// PICSHOW.COM in Bochs, which checks every offset against its segment's
// limit in real mode and in virtual-8086 mode alike: the show in real mode
// and under the project's V86 monitor (V86.COM), and a load failure under
// the monitor. Any access past 64 KiB faults there: Bochs's log says so,
// and the fault reaches the test system (in real mode) or the monitor, as
// a small program that reads past the limit shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture/pcx_writer.h"
#include "harness.h"
#include "show/show.h"
#include "support/reference.h"
#include "support/reports.h"

namespace {

using bochstest::Bochs;
using bochstest::ProgramEnd;

const double kRunLimit = 240;
// The show looks for a key once a pass, after each rotation: the screen is
// reported after this many rotations.
const uint16_t kKeyAt = 8;
const int kTextMode = 0x03;

std::vector<uint8_t> ShowPixels() { return fixture::PatternPixels(fixture::Pattern::kTunnel); }

// Where the picture and the frame differ: the count and the first place.
std::string Differences(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
  if (want.size() != got.size()) return "size " + std::to_string(got.size());
  size_t count = 0, first = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != got[i] && count++ == 0) first = i;
  }
  if (count == 0) return "none";
  return std::to_string(count) + " pixels, the first at x " + std::to_string(first % ScreenWidth) +
         " y " + std::to_string(first / ScreenWidth);
}

// The first DAC entry that differs, or "none".
std::string DacDifference(const support::Levels& want, const support::Levels& got) {
  for (size_t i = 0; i < want.size(); i += 3) {
    auto rgb = [i](const support::Levels& l) {
      return "(" + std::to_string(l[i]) + ", " + std::to_string(l[i + 1]) + ", " +
             std::to_string(l[i + 2]) + ")";
    };
    if (rgb(want) != rgb(got)) {
      return "entry " + std::to_string(i / 3) + " is " + rgb(got) + ", not " + rgb(want);
    }
  }
  return "none";
}

void ExpectNoFault(const Bochs& bochs) {
  EXPECT_EQ(bochs.CpuErrors(), std::vector<std::string>{}) << bochs.Log();
  EXPECT_EQ(bochs.report().problems, std::vector<std::string>{});
}

struct ShowCase {
  const char* name;
  const char* command;
  bool v86;  // the CPU's mode while the show runs
  // The programs' ends, innermost first: PICSHOW.COM's own, then the
  // monitor's with the code it passes on.
  std::vector<ProgramEnd> ends;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class Show : public ::testing::TestWithParam<ShowCase> {};

// The picture exactly in the frame in mode 13h while the colours cycle, the
// DAC at the gradient turned once a pass, and text mode back at the end.
TEST_P(Show, ShowsThePictureAndEndsInTextMode) {
  const ShowCase& c = GetParam();
  Bochs bochs(c.command, kKeyAt);
  bochs.PutProgram("PICSHOW.COM");
  bochs.PutProgram("V86.COM");
  bochs.Put("pics.d", fixture::PicturePcx(ShowPixels(), fixture::GreyPalette()));
  ASSERT_TRUE(bochs.Run(kRunLimit)) << bochs.Log();
  ExpectNoFault(bochs);
  EXPECT_EQ(bochs.Output(), "");
  EXPECT_EQ(bochs.report().ends, c.ends);

  ASSERT_TRUE(bochs.report().screen.has_value()) << "the program never looked for a key";
  const bochstest::Screen& screen = *bochs.report().screen;
  EXPECT_EQ(screen.mode, 0x13);
  EXPECT_EQ(screen.v86, c.v86);
  EXPECT_EQ(Differences(ShowPixels(), screen.pixels), "none");
  // Bochs's DAC gives back the bytes as the program wrote them, where a
  // VGA keeps their low 6 bits: the gradient's bytes, turned once a pass.
  EXPECT_EQ(DacDifference(support::RotatedDown(support::GradientBytes(), kKeyAt), screen.dac),
            "none");
}

INSTANTIATE_TEST_SUITE_P(
    Bochs, Show,
    ::testing::Values(
        ShowCase{"RealMode", "PICSHOW.COM", false, {{"PICSHOW.COM", 0, kTextMode}}},
        ShowCase{"UnderTheV86Monitor",
                 "V86.COM PICSHOW", true,
                 {{"PICSHOW.COM", 0, kTextMode}, {"V86.COM", 0, kTextMode}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Under the monitor, a picture whose rows are all read and decoded before
// the loader finds no palette marker behind them: the loader's line, its
// result as the exit code through the monitor, the text screen untouched.
TEST(BochsLoadFailure, UnderTheV86MonitorGivesTheLineAndTheLoadResult) {
  const int kNoPalette = 2;
  Bochs bochs("V86.COM PICSHOW", kKeyAt);
  bochs.PutProgram("PICSHOW.COM");
  bochs.PutProgram("V86.COM");
  const auto rows = fixture::EncodeRows(ShowPixels(), ScreenWidth);
  bochs.Put("pics.d", fixture::BuildPcx({}, rows, fixture::GreyPalette(), 0));
  ASSERT_TRUE(bochs.Run(kRunLimit)) << bochs.Log();
  ExpectNoFault(bochs);
  EXPECT_EQ(bochs.Output(), support::LoadFailureLine(kNoPalette));
  EXPECT_FALSE(bochs.report().screen.has_value());
  const std::vector<ProgramEnd> ends{{"PICSHOW.COM", kNoPalette, kTextMode},
                                     {"V86.COM", kNoPalette, kTextMode}};
  EXPECT_EQ(bochs.report().ends, ends);
}

// BEYOND.COM reads at offset 10000h of DS, at its offset 106h.
std::vector<uint8_t> Beyond() {
  return support::ReadBytes(std::string(PICSHOW_BOCHS_DIR) + "/BEYOND.BIN");
}

// The checks above can fail: in real mode the fault reaches the test
// system, which reports it and stops the run before any end.
TEST(BochsLimit, AReadPast64KiBFaultsInRealMode) {
  Bochs bochs("BEYOND.COM", kKeyAt);
  bochs.Put("BEYOND.COM", Beyond());
  ASSERT_TRUE(bochs.Run(kRunLimit)) << bochs.Log();
  EXPECT_THAT(bochs.CpuErrors(), ::testing::ElementsAre(::testing::HasSubstr("read beyond limit")));
  EXPECT_THAT(bochs.report().problems,
              ::testing::ElementsAre(::testing::MatchesRegex("fault 0D [0-9A-F]{4}:0106")));
  EXPECT_EQ(bochs.report().ends, std::vector<ProgramEnd>{});
}

// Under the monitor the fault ends the program: the monitor's line and its
// exit code 240.
TEST(BochsLimit, AReadPast64KiBFaultsUnderTheV86Monitor) {
  const int kMonitorFault = 240;
  Bochs bochs("V86.COM BEYOND", kKeyAt);
  bochs.PutProgram("V86.COM");
  bochs.Put("BEYOND.COM", Beyond());
  ASSERT_TRUE(bochs.Run(kRunLimit)) << bochs.Log();
  EXPECT_THAT(bochs.CpuErrors(), ::testing::ElementsAre(::testing::HasSubstr("read beyond limit")));
  EXPECT_THAT(bochs.Output(), ::testing::MatchesRegex("v86: #GP at [0-9A-F]{4}:0106\r\n"));
  const std::vector<ProgramEnd> ends{{"BEYOND.COM", kMonitorFault, kTextMode},
                                     {"V86.COM", kMonitorFault, kTextMode}};
  EXPECT_EQ(bochs.report().ends, ends);
  EXPECT_EQ(bochs.report().problems, std::vector<std::string>{});
}

}  // namespace
