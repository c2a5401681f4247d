// Failing disks, short reads and too little memory under the whole
// program on the simulated PC: each ends with the right report and exit
// code, leaves the display alone, leaks no block of the loader and never
// writes the picture file.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "show/show.h"
#include "sim/machine.h"
#include "support/file_state.h"
#include "support/record_view.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace robust {
namespace {

using support::FileState;
using support::IsRunErrorReport;
using support::LoadFailureLine;
using support::ResizeInPlace;
using support::SetOldTimes;
using support::StateOf;
using support::TempDir;
using Bytes = std::vector<uint8_t>;

// The loader's reads of a good file, in order.
enum Read { kHeader = 1, kCompressed, kMarker, kPalette };

Bytes GoodPicture() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                             fixture::GreyPalette());
}

uint32_t PackedSize(const Bytes& file) { return static_cast<uint32_t>(file.size() - 897); }

Bytes WithHeader(const fixture::PcxHeaderFields& h) {
  return fixture::BuildPcx(h, Bytes{1, 2, 3}, fixture::GreyPalette());
}

// What a case arranges before the program starts. path is pics.d; a case
// that changes the file itself while the program runs leaves in expected
// what the file must look like afterwards.
using Setup = std::function<void(sim::Machine&, const std::string& path, FileState& expected)>;

enum class Ends { kShow, kBreak, kLoadFailure, kRunError };

struct Case {
  const char* name;
  Bytes file;
  Setup setup;
  uint32_t heap_bytes;
  Ends ends;
  int exit_code;
  // Heap still in use when the program has ended: the picture buffer stays
  // allocated on a failed load, as on DOS, and so does the loader's block
  // when a read into it is fatal; the end of the program gives both back.
  uint32_t heap_left;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kHeap = 560 * 1024;

void TypeKey(sim::Machine& m, const std::string&, FileState&) { m.console().Type(' '); }
void TypeBreak(sim::Machine& m, const std::string&, FileState&) { m.console().CtrlC(); }

Setup FailRead(int nth, uint16_t code) {
  return [=](sim::Machine& m, const std::string&, FileState&) { m.files().FailRead(nth, code); };
}

Setup RefuseClose(uint16_t code) {
  return [=](sim::Machine& m, const std::string&, FileState&) { m.files().FailClose(code); };
}

// Cuts or extends the file to size right before read number nth, as
// another program writing the file while this one reads it would.
Setup ResizeBefore(int nth, off_t size) {
  return [=](sim::Machine& m, const std::string& path, FileState& expected) {
    m.files().OnRead([=, &expected](int number) {
      if (number != nth) return;
      ResizeInPlace(path, size);
      expected = StateOf(path);
    });
  };
}

std::vector<Case> Cases() {
  const Bytes good = GoodPicture();
  const uint32_t packed = PackedSize(good);
  const off_t good_size = static_cast<off_t>(good.size());
  fixture::PcxHeaderFields refused;
  refused.manufacturer = refused.version = refused.bits_per_pixel = refused.planes = 0;
  fixture::PcxHeaderFields too_big;
  too_big.ymax = 204;
  Bytes bad_marker = good;
  bad_marker[good.size() - 769] = 13;
  const Setup grows = [](sim::Machine& m, const std::string& path, FileState& expected) {
    m.console().Type(' ');
    ResizeBefore(kCompressed, 100000)(m, path, expected);
  };

  return {
      {"Shown", good, TypeKey, kHeap, Ends::kShow, 0, 0},
      {"BreakDuringShow", good, TypeBreak, kHeap, Ends::kBreak, 255, 0},
      {"HeaderRefused", WithHeader(refused), nullptr, kHeap, Ends::kLoadFailure, 2, 64000},
      {"OverPixelLimit", WithHeader(too_big), nullptr, kHeap, Ends::kLoadFailure, 3, 64000},
      {"NoBlockForLoader", good, nullptr, 64000 + 63999, Ends::kLoadFailure, 3, 64000},
      {"CompressedOverLimit", fixture::BuildPcx({}, Bytes(64001, 1), fixture::GreyPalette()),
       nullptr, kHeap, Ends::kLoadFailure, 3, 64000},
      {"BadMarker", bad_marker, nullptr, kHeap, Ends::kLoadFailure, 2, 64000},
      {"ShorterThanFixedPieces", Bytes(good.begin(), good.begin() + 500), nullptr, kHeap,
       Ends::kLoadFailure, 2, 64000},
      {"NoPictureBuffer", good, nullptr, 63999, Ends::kRunError, 203, 0},
      {"ShorterThanHeader", Bytes(good.begin(), good.begin() + 100), nullptr, kHeap,
       Ends::kRunError, 100, 64000},
      // Disk errors, as the critical-error handler hands them to the read.
      {"HeaderReadFault", good, FailRead(kHeader, 30), kHeap, Ends::kRunError, 30, 64000},
      {"CompressedReadNotReady", good, FailRead(kCompressed, 21), kHeap, Ends::kRunError, 21,
       64000 + packed},
      {"MarkerReadCrcError", good, FailRead(kMarker, 23), kHeap, Ends::kRunError, 23, 64000},
      {"PaletteReadSeekError", good, FailRead(kPalette, 25), kHeap, Ends::kRunError, 25, 64000},
      // The file shrinks after its size was taken: the next read comes up
      // short.
      {"ShrinksBeforeCompressed", good, ResizeBefore(kCompressed, 128 + packed / 2), kHeap,
       Ends::kRunError, 100, 64000 + packed},
      {"ShrinksBeforeMarker", good, ResizeBefore(kMarker, 128 + packed), kHeap,
       Ends::kRunError, 100, 64000},
      {"ShrinksInsidePalette", good, ResizeBefore(kPalette, good_size - 1), kHeap,
       Ends::kRunError, 100, 64000},
      // It shrinks between the open and the size, below its fixed pieces.
      {"ShrinksBeforeSize", good, ResizeBefore(kHeader, 600), kHeap, Ends::kLoadFailure, 2,
       64000},
      // Growing after the size was taken changes nothing the loader reads.
      {"GrowsWhileRead", good, grows, kHeap, Ends::kShow, 0, 0},
      // A close the system refuses, after a good load and on a failed one.
      {"CloseRefused", good, RefuseClose(6), kHeap, Ends::kRunError, 6, 64000},
      {"CloseRefusedAfterBadMarker", bad_marker, RefuseClose(6), kHeap, Ends::kRunError, 6,
       64000},
  };
}

// A mode set, a palette write, a lit DAC entry or a drawn pixel.
bool TouchedDisplay(sim::Machine& m) {
  for (const sim::Event& e : m.record().events()) {
    if (e.kind == sim::Event::Kind::kBiosCall && (e.in.ax >> 8) == 0x00) return true;
    if (e.kind == sim::Event::Kind::kPaletteWrite) return true;
  }
  for (uint8_t level : m.vga().DacLevels()) {
    if (level != 0) return true;
  }
  const uint8_t* frame = m.vga().frame();
  for (size_t i = 0; i < 64000; ++i) {
    if (frame[i] != 0) return true;
  }
  return false;
}

class Faults : public ::testing::TestWithParam<Case> {};

TEST_P(Faults, EndsRightLeavesDisplayAndFileAlone) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("pics.d");
  ASSERT_TRUE(fixture::WriteFile(path, c.file));
  SetOldTimes(path);
  FileState expected = StateOf(path);

  sim::MachineOptions options;
  options.directory = dir.path();
  options.heap_bytes = c.heap_bytes;
  sim::Machine m(support::Recording(options));
  if (c.setup) c.setup(m, path, expected);

  const uint8_t code = m.Run(RunProgram);

  EXPECT_EQ(code, c.exit_code);
  switch (c.ends) {
    case Ends::kShow:
    case Ends::kBreak:
      EXPECT_EQ(m.output(), "");
      EXPECT_TRUE(TouchedDisplay(m));
      break;
    case Ends::kLoadFailure:
      EXPECT_EQ(m.output(), LoadFailureLine(c.exit_code));
      EXPECT_FALSE(TouchedDisplay(m));
      break;
    case Ends::kRunError:
      EXPECT_TRUE(IsRunErrorReport(m.output(), c.exit_code)) << m.output();
      EXPECT_FALSE(TouchedDisplay(m));
      break;
  }
  EXPECT_EQ(m.heap().InUse(), c.heap_left);
  EXPECT_TRUE(StateOf(path) == expected) << "pics.d was written";
}

INSTANTIATE_TEST_SUITE_P(EveryPath, Faults, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The report names the place of the failing call: each read of the loader
// has its own, and the same read gives the same place whatever the error.
TEST(RunErrorPlace, NamesTheFailingRead) {
  TempDir dir;
  ASSERT_TRUE(fixture::WriteFile(dir.File("pics.d"), GoodPicture()));
  auto place = [&](int nth, uint16_t code) {
    sim::MachineOptions options;
    options.directory = dir.path();
    sim::Machine m(options);
    m.files().FailRead(nth, code);
    EXPECT_EQ(m.Run(RunProgram), code);
    const std::string& out = m.output();
    const size_t at = out.find(" at ");
    return at == std::string::npos ? std::string() : out.substr(at + 4, 9);
  };
  std::set<std::string> places;
  for (int nth : {kHeader, kCompressed, kMarker, kPalette}) places.insert(place(nth, 30));
  EXPECT_EQ(places.size(), 4u);
  EXPECT_EQ(place(kCompressed, 30), place(kCompressed, 21));
}

}  // namespace
}  // namespace robust
