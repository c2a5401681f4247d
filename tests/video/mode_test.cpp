// The video mode: what InitVideo records and the BIOS calls with which
// SetVideoMode brings it back, tall text screens included.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/machine.h"
#include "support/record_view.h"
#include "video/video.h"

namespace {

// A BIOS call as a test expects it: AX always, and the parts of BX, CX and
// DX that the call uses, by mask.
struct Call {
  uint16_t ax;
  uint16_t bx = 0, bx_mask = 0;
  uint16_t cx = 0, cx_mask = 0;
  uint16_t dx = 0, dx_mask = 0;

  Call Bl(uint8_t v) const { Call c = *this; c.bx = (c.bx & 0xFF00) | v; c.bx_mask |= 0x00FF; return c; }
  Call Bh(uint8_t v) const { Call c = *this; c.bx = (c.bx & 0x00FF) | v << 8; c.bx_mask |= 0xFF00; return c; }
  Call Cx(uint16_t v) const { Call c = *this; c.cx = v; c.cx_mask = 0xFFFF; return c; }
  Call Dl(uint8_t v) const { Call c = *this; c.dx = (c.dx & 0xFF00) | v; c.dx_mask |= 0x00FF; return c; }
};

void ExpectCalls(const sim::Record& record, const std::vector<Call>& expected) {
  const std::vector<pc::Registers> calls = support::BiosCalls(record);
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    const pc::Registers& r = calls[i];
    const Call& e = expected[i];
    EXPECT_EQ(r.ax, e.ax) << "call " << i;
    EXPECT_EQ(r.bx & e.bx_mask, e.bx) << "BX of call " << i;
    EXPECT_EQ(r.cx & e.cx_mask, e.cx) << "CX of call " << i;
    EXPECT_EQ(r.dx & e.dx_mask, e.dx) << "DX of call " << i;
  }
}

const Call kMode3{0x0003};
const Call kFont8x8 = Call{0x1112}.Bl(0);
const Call kFontInfo = Call{0x1130}.Bh(0).Dl(0);
const Call kCursor0600 = Call{0x0100}.Cx(0x0600);
const Call kAltPrintScreen = Call{0x1200}.Bl(0x20);

struct RestoreCase {
  const char* name;
  int rows_at_start;
  // Changes the PC before the program starts (another kind of display).
  std::function<void(sim::Machine&)> setup;
  VideoModeWord saved;
  std::vector<Call> restore;
  uint8_t rows_byte_after;
};

class RestoreTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTest, RecordsTheModeAndBringsItBack) {
  const RestoreCase& c = GetParam();
  sim::MachineOptions options;
  options.text_rows = c.rows_at_start;
  sim::Machine m(support::Recording(options));
  if (c.setup) c.setup(m);

  VideoModeWord saved = 0;
  ASSERT_EQ(m.Run([&] {
    InitVideo();
    InitTextDisplay();
    saved = SavedVideoMode;
    SetVideoMode(0x0013);
  }), 0);
  EXPECT_EQ(saved, c.saved);
  ExpectCalls(m.record(), {Call{0x0F00}, Call{0x0500}, Call{0x0013}});
  EXPECT_EQ(m.bios().page(), 0);

  m.record().Clear();
  ASSERT_EQ(m.Run([&] { SetVideoMode(SavedVideoMode); }), 0);
  ExpectCalls(m.record(), c.restore);
  EXPECT_EQ(m.bios().mode(), 0x03);
  EXPECT_EQ(m.bios().rows_byte(), c.rows_byte_after);
}

// A display that comes back from mode 3 with 350 lines, as an EGA monitor
// does: the 8x8 font then gives 43 rows.
void EgaDisplay(sim::Machine& m) {
  m.bios().set_rows_byte(49);
  m.OnBiosCall([&m](const pc::Registers& in) {
    if (in.ax == 0x0003) m.bios().set_scan_lines(350);
  });
}

void EgaWithoutFontInformation(sim::Machine& m) {
  EgaDisplay(m);
  m.bios().set_font_info_supported(false);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RestoreTest,
    testing::Values(
        RestoreCase{"Text25", 25, nullptr, 0x0003, {kMode3}, 24},
        RestoreCase{"Text50", 50, nullptr, 0x3103, {kMode3, kFont8x8, kFontInfo}, 49},
        // 42 is below the threshold of 43: a plain 25-row screen comes back.
        RestoreCase{"Text43", 43, nullptr, 0x0003, {kMode3}, 24},
        RestoreCase{"BiosReports43Rows", 25, EgaDisplay, 0x3103,
                    {kMode3, kFont8x8, kFontInfo, kCursor0600, kAltPrintScreen}, 42},
        // Without the font-information service DL stays 0, which is never
        // taken for 43 rows.
        RestoreCase{"NoFontInformation", 25, EgaWithoutFontInformation, 0x3103,
                    {kMode3, kFont8x8, kFontInfo}, 42}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetVideoMode, FortyThreeRowRestoreSetsCursorAndPrintScreen) {
  sim::Machine m(support::Recording());
  EgaDisplay(m);
  ASSERT_EQ(m.Run([] { SetVideoMode(0x3103); }), 0);
  EXPECT_EQ(m.bios().cursor_shape(), 0x0600);
  EXPECT_TRUE(m.bios().alternate_print_screen());
}

TEST(SetVideoMode, TallTextWithAnotherLowByteStillSetsMode3) {
  sim::Machine m(support::Recording());
  ASSERT_EQ(m.Run([] { SetVideoMode(0x3107); }), 0);
  ExpectCalls(m.record(), {kMode3, kFont8x8, kFontInfo});
  EXPECT_EQ(m.bios().rows_byte(), 49);
}

// Bit 7 asks the BIOS to keep video memory; it reaches the BIOS unchanged
// and comes back from 0Fh.
TEST(SetVideoMode, BitSevenReachesTheBiosAndKeepsTheFrame) {
  sim::Machine m(support::Recording());
  m.vga().frame()[1234] = 0x5A;
  VideoModeWord read_back = 0;
  ASSERT_EQ(m.Run([&] {
    SetVideoMode(0x0093);
    read_back = GetVideoMode();
  }), 0);
  ExpectCalls(m.record(), {Call{0x0093}, Call{0x0F00}});
  EXPECT_EQ(read_back, 0x0093);
  EXPECT_EQ(m.vga().frame()[1234], 0x5A);

  ASSERT_EQ(m.Run([] { SetVideoMode(0x0013); }), 0);
  EXPECT_EQ(m.vga().frame()[1234], 0) << "mode 13h without bit 7 clears the frame";
}

}  // namespace
