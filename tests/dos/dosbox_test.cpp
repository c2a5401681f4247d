// PICSHOW.COM in Debian's dosbox, a PC emulator with its own BIOS, VGA and
// DOS: batch runs without a window for the load failures, the run-time
// errors and the shows ended by keys typed ahead, and runs in a window under
// Xvfb where the emulator's screen capture shows the colour cycling. Each
// runs in real mode and under the V86 monitor (Mode), where it must end
// the same way; CHILD.COM shows that the monitor runs its program in
// virtual-8086 mode and catches what a memory manager would.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "fixture/pcx_writer.h"
#include "harness.h"
#include "show/show.h"
#include "support/reports.h"
#include "support/xvfb.h"

namespace dostest {
void PrintTo(Mode mode, std::ostream* os) { *os << ModeName(mode); }
}  // namespace dostest

namespace {

using dostest::DosBox;
using dostest::Mode;
using std::chrono::seconds;

const seconds kRunLimit{90};

// The show's picture: rings and spokes over indices 1 to 255.
std::vector<uint8_t> ShowPixels() { return fixture::PatternPixels(fixture::Pattern::kTunnel); }
std::vector<uint8_t> ShowPicture() {
  return fixture::PicturePcx(ShowPixels(), fixture::GreyPalette());
}

const auto kModes = ::testing::Values(Mode::kReal, Mode::kV86);

// Test names: the mode, then the case ("V86_Missing"); ctest's labels go by
// the mode.
std::string ModeTestName(const ::testing::TestParamInfo<Mode>& info) {
  return dostest::ModeName(info.param);
}
template <typename Case>
std::string CaseTestName(const ::testing::TestParamInfo<std::tuple<Mode, Case>>& info) {
  return std::string(dostest::ModeName(std::get<0>(info.param))) + "_" +
         std::get<1>(info.param).name;
}

// Address and size of a function of the linked program, from its symbols.
std::pair<uint32_t, uint32_t> FunctionRange(const std::string& symbol) {
  return dostest::Symbol(dostest::DosProgram("PICSHOW.ELF"), symbol)
      .value_or(std::pair<uint32_t, uint32_t>{0, 0});
}

// The report must be the shared report text for code, and its place must
// lie inside the function that made the failing call.
void ExpectRunError(const DosBox& box, uint8_t code, const std::string& function) {
  const std::string output = box.Output();
  uint16_t segment = 0xFFFF, offset = 0;
  ASSERT_TRUE(support::IsRunErrorReport(output, code, &segment, &offset)) << "output: " << output;
  EXPECT_EQ(segment, 0);
  const auto [start, size] = FunctionRange(function);
  ASSERT_GT(size, 0u) << function;
  EXPECT_GE(offset, start);
  EXPECT_LT(offset, start + size);
  EXPECT_EQ(box.ExitCode(), code);
}

// --- Load failures: the one line, the load result as exit code, the text
// screen untouched.

struct LoadFailureCase {
  const char* name;
  std::optional<std::vector<uint8_t>> picture;  // nullopt: no pics.d at all
  int reserve_kib;                              // DOS memory taken away before, or 0
  LoadResult result;
};

std::vector<uint8_t> Header(fixture::PcxHeaderFields h) { return fixture::EncodeHeader(h); }

std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

std::vector<LoadFailureCase> LoadFailureCases() {
  fixture::PcxHeaderFields foreign;
  foreign.manufacturer = 0;
  foreign.version = 0;
  foreign.bits_per_pixel = 1;
  foreign.planes = 4;
  fixture::PcxHeaderFields tall;
  tall.ymax = 204;
  const auto rows = fixture::EncodeRows(ShowPixels(), ScreenWidth);
  return {
      {"Missing", std::nullopt, 0, 1},
      {"ShorterThanItsFixedParts", Padded(Header({}), 500), 0, 2},
      {"ForeignHeader", fixture::BuildPcx(foreign, rows, fixture::GreyPalette()), 0, 2},
      {"NoPaletteMarker", fixture::BuildPcx({}, rows, fixture::GreyPalette(), 0), 0, 2},
      {"OverPictureSize", fixture::BuildPcx(tall, rows, fixture::GreyPalette()), 0, 3},
      {"OverCompressedSize",
       fixture::BuildPcx({}, std::vector<uint8_t>(64001, 7), fixture::GreyPalette()), 0, 3},
      // Room for the picture buffer, but not for the loader's block too:
      // LOADFIX keeps 520 KiB of dosbox's 632 KiB.
      {"NoRoomForTheLoader", ShowPicture(), 520, 3},
  };
}

void PrintTo(const LoadFailureCase& c, std::ostream* os) { *os << c.name; }

class LoadFailure : public ::testing::TestWithParam<std::tuple<Mode, LoadFailureCase>> {};

TEST_P(LoadFailure, WritesTheLineAndEndsWithTheLoadResult) {
  const auto& [mode, c] = GetParam();
  DosBox box(mode);
  if (c.picture) box.Put("pics.d", *c.picture);
  if (c.reserve_kib != 0) {
    ASSERT_TRUE(box.Reserve(c.reserve_kib));
  }
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  EXPECT_EQ(box.Output(), support::LoadFailureLine(c.result));
  EXPECT_EQ(box.ExitCode(), c.result);
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=0");
}

INSTANTIATE_TEST_SUITE_P(DosBox, LoadFailure,
                         ::testing::Combine(kModes, ::testing::ValuesIn(LoadFailureCases())),
                         CaseTestName<LoadFailureCase>);

// A pics.d that DOS reports as a character device (IOCTL 4400h, bit 7):
// the program closes it again and gives load result 1, as for any name that
// is not a file. dosbox gives no device that name, so PROBE DEVICE makes
// DOS's answer say so for every file a program opens; the key typed ahead
// would end the show, should the program take the file for a picture.
class DosBoxDevice : public ::testing::TestWithParam<Mode> {};

TEST_P(DosBoxDevice, PicsDReportedAsACharacterDeviceCannotBeOpened) {
  DosBox box(GetParam());
  box.Put("pics.d", ShowPicture());
  box.Setup("PROBE TYPE 3920");
  box.Setup("PROBE DEVICE");
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  EXPECT_EQ(box.Output(), support::LoadFailureLine(1));
  EXPECT_EQ(box.ExitCode(), 1);
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=1") << "the picture was never shown";
}

INSTANTIATE_TEST_SUITE_P(DosBox, DosBoxDevice, kModes, ModeTestName);

// --- Run-time errors.

class DosBoxRunError : public ::testing::TestWithParam<Mode> {};

TEST_P(DosBoxRunError, FileShorterThanItsHeaderIsError100AtTheLoadersRead) {
  DosBox box(GetParam());
  box.Put("pics.d", Padded(Header({}), 50));
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  ExpectRunError(box, 100, "_Z7LoadPcxPKcN2pc5BlockER7Palette");
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=0");
}

TEST_P(DosBoxRunError, NoRoomForThePictureBufferIsError203) {
  DosBox box(GetParam());
  box.Put("pics.d", ShowPicture());
  ASSERT_TRUE(box.Reserve(580));  // leaves 52 KiB
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  ExpectRunError(box, 203, "_Z10RunProgramv");
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=0");
}

// Less memory than the program, its static storage and its stack: the
// start-up reports it before it takes anything over.
TEST_P(DosBoxRunError, NoRoomForTheProgramItselfIsError203AtTheStartUp) {
  DosBox box(GetParam());
  box.Put("pics.d", ShowPicture());
  ASSERT_TRUE(box.Reserve(615));  // leaves 16 KiB
  box.Cleanup("LOADFIX -f");      // room for PROBE again
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  ExpectRunError(box, 203, "_start");
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=0");
}

INSTANTIATE_TEST_SUITE_P(DosBox, DosBoxRunError, kModes, ModeTestName);

// --- Loaded high: DOS gives a program that LH loads into an upper memory
// block only that block, however much conventional memory is free. dosbox
// loads a .COM program into the largest free block wherever it lies, so
// PROBE SPLIT leaves conventional memory free only in holes smaller than
// the upper block: 4001 paragraphs (64016 bytes, room for one 64000-byte
// block) beside the 63 KiB that EMS leaves of the upper memory, 6000 beside
// the 127 KiB without EMS. The program itself takes 24 KiB of the upper
// block, so the picture buffer or the loader's block must come from the
// holes. The resident PROBE COUNT counts the blocks that the program takes
// from DOS and gives back; PROBE FREE before and after shows that DOS's
// memory is as it was. Real mode only: under the monitor, which LH would
// load high in its stead, DOS puts the program into one of the holes.

struct LoadedHighCase {
  const char* name;
  bool high;          // LH, into an upper block, or straight into conventional memory
  bool ems;
  const char* split;  // PROBE SPLIT's paragraphs in hex, or nullptr
  const char* keys;   // typed ahead, for PROBE TYPE
  bool truncated;     // a pics.d that ends inside its header
  int exit_code;
  const char* state;
};

std::vector<LoadedHighCase> LoadedHighCases() {
  return {
      // The picture buffer and the loader's block from two holes.
      {"SmallUpperBlock", true, true, "FA1", "3920", false, 0, "mode=03 rows=24 keys=0"},
      // The picture buffer in the upper block, the loader's block in a hole.
      {"LargerUpperBlock", true, false, "1770", "3920", false, 0, "mode=03 rows=24 keys=0"},
      {"CtrlC", true, true, "FA1", "2E03", false, 255, "mode=13 rows=24 keys=0"},
      {"RunError", true, true, "FA1", "3920", true, 100, "mode=03 rows=24 keys=1"},
      // With all of conventional memory the program takes nothing of DOS's.
      {"LoadedLow", false, true, nullptr, "3920", false, 0, "mode=03 rows=24 keys=0"},
  };
}

void PrintTo(const LoadedHighCase& c, std::ostream* os) { *os << c.name; }

class LoadedHigh : public ::testing::TestWithParam<std::tuple<Mode, LoadedHighCase>> {};

// "free=N at=SSSS" of PROBE FREE.
std::pair<long, long> FreeAndSegment(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("free=([0-9]+) at=([0-9A-F]{4})"))) return {-1, -1};
  return {std::stol(m[1]), std::stol(m[2], nullptr, 16)};
}

TEST_P(LoadedHigh, RunsInTheMemoryThatExistsAndGivesEveryBlockBack) {
  const auto& [mode, c] = GetParam();
  DosBox box(mode);
  box.Ems(c.ems);
  box.Put("pics.d", c.truncated ? Padded(Header({}), 50) : ShowPicture());
  if (c.split != nullptr) box.Setup(std::string("PROBE SPLIT ") + c.split);
  box.Setup("PROBE COUNT");
  box.Setup("PROBE FREE > BEFORE.TXT");
  box.Setup("LH PROBE FREE > HIGH.TXT");
  box.Setup(std::string("PROBE TYPE ") + c.keys);
  box.Program(c.high ? "LH PICSHOW > OUT.TXT" : "PICSHOW > OUT.TXT");
  box.Cleanup("PROBE FREE > AFTER.TXT");
  box.Cleanup("PROBE CALLS > CALLS.TXT");
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  const auto file = [&](const char* name) {
    return dostest::ReadText(box.dir().File(name)).value_or("");
  };
  if (c.high) {
    EXPECT_GE(FreeAndSegment(file("HIGH.TXT")).second, 0xA000)
        << "LH loads a program into upper memory: " << file("HIGH.TXT");
  }
  if (c.truncated) {
    ExpectRunError(box, 100, "_Z7LoadPcxPKcN2pc5BlockER7Palette");
  } else {
    EXPECT_EQ(box.Output(), "");
    EXPECT_EQ(box.ExitCode(), c.exit_code);
  }
  EXPECT_EQ(box.State(), c.state);
  const auto before = FreeAndSegment(file("BEFORE.TXT"));
  EXPECT_GT(before.first, 0) << file("BEFORE.TXT");
  EXPECT_EQ(FreeAndSegment(file("AFTER.TXT")).first, before.first)
      << "before: " << file("BEFORE.TXT") << "after: " << file("AFTER.TXT");
  std::smatch calls;
  const std::string counts = file("CALLS.TXT");
  ASSERT_TRUE(std::regex_search(counts, calls, std::regex("allocated=([0-9]+) released=([0-9]+)")))
      << counts;
  EXPECT_EQ(calls[1], calls[2]) << counts;
  if (c.high) {
    EXPECT_GE(std::stoi(calls[1]), 1) << counts;
  } else {
    EXPECT_EQ(std::stoi(calls[1]), 0) << counts;
  }
}

INSTANTIATE_TEST_SUITE_P(DosBox, LoadedHigh,
                         ::testing::Combine(::testing::Values(Mode::kReal),
                                            ::testing::ValuesIn(LoadedHighCases())),
                         CaseTestName<LoadedHighCase>);

// --- Whole shows, ended by keys typed ahead into the BIOS keyboard buffer
// (PROBE TYPE: scan code and character of each key).

struct ShowCase {
  const char* name;
  std::vector<std::string> setup;
  int exitCode;
  const char* state;  // after the run
};

std::vector<ShowCase> ShowCases() {
  return {
      // A space, F1 (two characters: 00h, 3Bh) and an "a": the show ends and
      // the flush takes all of them.
      {"KeysTypedAhead", {"PROBE TYPE 3920 3B00 1E61"}, 0, "mode=03 rows=24 keys=0"},
      {"FiftyRowsRebuilt", {"PROBE ROWS 50", "PROBE TYPE 3920"}, 0, "mode=03 rows=49 keys=0"},
      {"FortyThreeRowsGiveTwentyFive", {"PROBE ROWS 43", "PROBE TYPE 3920"}, 0,
       "mode=03 rows=24 keys=0"},
      // A Ctrl-C ends the program with 255 and leaves mode 13h, also when it
      // comes up among the keys that the flush discards.
      {"CtrlCTypedAhead", {"PROBE TYPE 2E03"}, 255, "mode=13 rows=24 keys=0"},
      {"CtrlCBehindTheKey", {"PROBE TYPE 3920 2E03 1E61"}, 255, "mode=13 rows=24 keys=1"},
  };
}

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class Show : public ::testing::TestWithParam<std::tuple<Mode, ShowCase>> {};

TEST_P(Show, EndsAsTheKeysSay) {
  const auto& [mode, c] = GetParam();
  DosBox box(mode);
  box.Put("pics.d", ShowPicture());
  for (const auto& line : c.setup) box.Setup(line);
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  EXPECT_EQ(box.Output(), "");
  EXPECT_EQ(box.ExitCode(), c.exitCode);
  EXPECT_EQ(box.State(), c.state);
}

INSTANTIATE_TEST_SUITE_P(DosBox, Show, ::testing::Combine(kModes, ::testing::ValuesIn(ShowCases())),
                         CaseTestName<ShowCase>);

// --- The picture buffer after another program's picture.

// A first show leaves its picture in the memory that DOS hands to the next
// program. The second picture covers 100 x 50 pixels only; a Ctrl-C ends
// that show in mode 13h, and PROBE FRAME takes the frame: every pixel the
// picture does not cover is 0, none is left from the first picture.
class DosBoxPictureBuffer : public ::testing::TestWithParam<Mode> {};

TEST_P(DosBoxPictureBuffer, PixelsThePictureDoesNotCoverAreZeroAfterAnotherShow) {
  constexpr int kWidth = 100;
  constexpr int kHeight = 50;
  std::vector<uint8_t> small(kWidth * kHeight);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(1 + i * 7 % 255);
  fixture::PcxHeaderFields h;
  h.xmax = kWidth - 1;
  h.ymax = kHeight - 1;
  h.bytes_per_line = kWidth;
  DosBox box(GetParam());
  box.Put("pics.d", ShowPicture());
  box.Put("SMALL.PCX", fixture::BuildPcx(h, fixture::EncodeRows(small, kWidth),
                                         fixture::GreyPalette()));
  box.Setup("PROBE TYPE 3920");
  box.Setup(box.Line("PICSHOW > FIRST.TXT"));
  box.Setup("DEL PICS.D");
  box.Setup("REN SMALL.PCX PICS.D");
  box.Setup("PROBE TYPE 2E03");
  box.Cleanup("PROBE FRAME > FRAME.BIN");
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  EXPECT_EQ(dostest::ReadText(box.dir().File("FIRST.TXT")).value_or("?"), "")
      << "the first show did not run";
  EXPECT_EQ(box.Output(), "");
  EXPECT_EQ(box.ExitCode(), 255);
  EXPECT_EQ(box.State(), "mode=13 rows=24 keys=0");

  const std::vector<uint8_t> frame = support::ReadBytes(box.dir().File("FRAME.BIN"));
  ASSERT_EQ(frame.size(), 64000u);
  size_t stale = 0, wrong = 0;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const uint8_t got = frame[y * ScreenWidth + x];
      if (x < kWidth && y < kHeight) {
        wrong += got != small[y * kWidth + x];
      } else {
        stale += got != 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "pixels of the picture that differ from it";
  EXPECT_EQ(stale, 0u) << "uncovered pixels that are not 0";
}

INSTANTIATE_TEST_SUITE_P(DosBox, DosBoxPictureBuffer, kModes, ModeTestName);

// --- In a window: the screen capture during the colour cycling.

// The two usual ways to widen a 6-bit DAC level to 8 bits.
uint8_t WidenByShift(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }
uint8_t WidenByRounding(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

struct Rotation {
  const char* widening;
  int n;
};

// Gradient entry k as the DAC shows it: red k mod 64, green (k >> 1) mod 64,
// blue k >> 2.
std::array<uint8_t, 3> GradientColour(int k, uint8_t (*widen)(uint8_t)) {
  return {widen(static_cast<uint8_t>(k % 64)), widen(static_cast<uint8_t>((k >> 1) % 64)),
          widen(static_cast<uint8_t>(k >> 2))};
}

// Every rotation n and widening under which each pixel of index v shows
// gradient entry 1 + (v - 1 + n) mod 255 (index 0: black).
std::vector<Rotation> MatchingRotations(const std::vector<uint8_t>& rgb,
                                        const std::vector<uint8_t>& pixels) {
  std::vector<Rotation> found;
  const std::pair<const char*, uint8_t (*)(uint8_t)> widenings[] = {
      {"(v << 2) | (v >> 4)", WidenByShift}, {"v * 255 / 63 rounded", WidenByRounding}};
  if (rgb.size() != pixels.size() * 3) return found;
  for (const auto& [name, widen] : widenings) {
    for (int n = 0; n < 255; ++n) {
      bool all = true;
      for (size_t i = 0; i < pixels.size() && all; ++i) {
        const int v = pixels[i];
        const auto c = v == 0 ? std::array<uint8_t, 3>{0, 0, 0}
                              : GradientColour(1 + (v - 1 + n) % 255, widen);
        all = rgb[3 * i] == c[0] && rgb[3 * i + 1] == c[1] && rgb[3 * i + 2] == c[2];
      }
      if (all) found.push_back({name, n});
    }
  }
  return found;
}

class Window {
 public:
  explicit Window(const std::string& display) : display_(display) {}

  bool Find() {
    // Only a mapped window: the one that dosbox replaces while it starts up
    // may linger unmapped, and keys for it go nowhere.
    const auto out =
        dostest::Capture({"xdotool", "search", "--sync", "--onlyvisible", "--name", "DOSBox"},
                         {"DISPLAY=" + display_}, std::chrono::seconds(60));
    if (!out) return false;
    std::istringstream in(*out);
    return static_cast<bool>(in >> id_);
  }

  // Whether the window is 320x200, as dosbox makes it (no scaler, no
  // aspect correction) for the show's mode 13h; text mode's is 640x400.
  bool InMode13h() {
    const auto out = dostest::Capture({"xdotool", "getwindowgeometry", id_},
                                      {"DISPLAY=" + display_}, seconds(10));
    return out && out->find("Geometry: 320x200") != std::string::npos;
  }

  // Keys go to the window that has the focus; there is no window manager.
  bool Press(const std::string& keys) {
    const std::vector<std::string> env = {"DISPLAY=" + display_};
    return dostest::Capture({"xdotool", "windowfocus", "--sync", id_}, env, seconds(10)) &&
           dostest::Capture({"xdotool", "key", "--clearmodifiers", keys}, env, seconds(10));
  }

 private:
  std::string display_;
  std::string id_;
};

// A PNG ends with its IEND chunk: no data, the type, and the type's CRC.
// dosbox writes a capture as it goes, so only a file that ends so is whole.
bool IsWholePng(const std::string& path) {
  static const uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  const std::vector<uint8_t> bytes = support::ReadBytes(path);
  return bytes.size() >= sizeof kEnd &&
         std::equal(std::begin(kEnd), std::end(kEnd), bytes.end() - sizeof kEnd);
}

std::set<std::string> Captures(const std::string& dir) {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".png") files.insert(e.path().string());
  }
  return files;
}

// Presses Ctrl-F5, once the show's mode is up, until a capture shows a whole
// rotated gradient; the fade-in may still run at the first tries, and the
// emulator can miss a press: a press that leaves no capture within moments
// is followed by another, and a capture that comes late is taken at the
// next look.
std::optional<Rotation> CaptureRotation(Window& window, DosBox& box) {
  using Clock = std::chrono::steady_clock;
  const auto pixels = ShowPixels();
  std::set<std::string> seen = Captures(box.CaptureDir());
  int presses = 0, refused = 0;
  const auto deadline = Clock::now() + seconds(180);
  // A capture taken before dosbox has shown any mode has no size, and
  // libpng's refusal of it ends dosbox: the first press waits for the
  // show's mode.
  while (Clock::now() < deadline && box.running() && !window.InMode13h()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window.Find();
  }
  while (Clock::now() < deadline && box.running()) {
    ++presses;
    // The window found first may be gone (under load the search can catch
    // one that dosbox replaces while it starts up): find it again.
    if (!window.Press("ctrl+F5")) {
      ++refused;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      window.Find();
      continue;
    }
    std::string png;
    const auto next_press = Clock::now() + seconds(5);
    while (png.empty() && Clock::now() < next_press) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (const auto& f : Captures(box.CaptureDir())) {
        if (seen.count(f) == 0 && IsWholePng(f)) png = f;
      }
    }
    if (png.empty()) continue;
    seen.insert(png);
    const auto raw = dostest::Capture({"convert", png, "-depth", "8", "rgb:-"}, {}, seconds(20));
    if (!raw) continue;
    const auto found = MatchingRotations(std::vector<uint8_t>(raw->begin(), raw->end()), pixels);
    if (found.size() == 1) return found[0];
    EXPECT_LE(found.size(), 1u) << "a capture fits more than one rotation";
  }
  ADD_FAILURE() << refused << " of " << presses << " key presses failed"
                << (box.running() ? "" : "; dosbox ended: " + box.Log());
  return std::nullopt;
}

void RunInWindow(Mode mode, const std::string& endKeys, int exitCode, const std::string& state) {
  support::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  DosBox box(mode);
  box.Put("pics.d", ShowPicture());
  ASSERT_TRUE(box.Start(x.display()));
  Window window(x.display());
  ASSERT_TRUE(window.Find()) << box.Log();
  const auto rotation = CaptureRotation(window, box);
  ASSERT_TRUE(rotation.has_value()) << "no capture showed the rotated gradient";
  std::printf("capture: rotation %d, levels widened as %s\n", rotation->n, rotation->widening);
  ASSERT_TRUE(window.Press(endKeys));
  ASSERT_TRUE(box.Finish(kRunLimit)) << box.Log();
  EXPECT_EQ(box.Output(), "");
  EXPECT_EQ(box.ExitCode(), exitCode);
  EXPECT_EQ(box.State(), state);
}

class DosBoxWindow : public ::testing::TestWithParam<Mode> {};

TEST_P(DosBoxWindow, CaptureShowsTheRotatedGradientAndAKeyEndsTheShow) {
  RunInWindow(GetParam(), "space", 0, "mode=03 rows=24 keys=0");
}

TEST_P(DosBoxWindow, CtrlCEndsWith255AndLeavesMode13h) {
  RunInWindow(GetParam(), "ctrl+c", 255, "mode=13 rows=24 keys=0");
}

INSTANTIATE_TEST_SUITE_P(DosBox, DosBoxWindow, kModes, ModeTestName);

// --- The V86 monitor itself, with its small program CHILD.COM. PROBE
// STATE runs after it in real mode: DOS and the PC must be whole again.

struct ChildCase {
  const char* name;
  const char* command;    // the program line, "> OUT.TXT" aside
  int exit_code;
  const char* output;     // in real mode
  const char* v86_output;  // under the monitor, when it differs
};

std::vector<ChildCase> ChildCases() {
  return {
      {"ExitCode", "CHILD.COM EXIT 42", 42, "", nullptr},
      {"HighestExitCode", "CHILD EXIT 255", 255, "", nullptr},
      {"Mode", "CHILD MODE", 0, "real\r\n", "v86\r\n"},
      // The CPU's divide error, to the program's own handler of vector 0.
      {"DivideError", "CHILD DIVIDE", 0, "divide error\r\n", nullptr},
      // HLT until the timer's IRQ has moved the BIOS clock on.
      {"HltAndTimerInterrupts", "CHILD WAIT", 0, "", nullptr},
  };
}

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class Child : public ::testing::TestWithParam<std::tuple<Mode, ChildCase>> {};

TEST_P(Child, EndsWithItsCodeAndOutput) {
  const auto& [mode, c] = GetParam();
  DosBox box(mode);
  box.Program(box.Line(std::string(c.command) + " > OUT.TXT"));
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  EXPECT_EQ(box.Output(), mode == Mode::kV86 && c.v86_output ? c.v86_output : c.output);
  EXPECT_EQ(box.ExitCode(), c.exit_code);
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=0");
}

INSTANTIATE_TEST_SUITE_P(DosBox, Child, ::testing::Combine(kModes, ::testing::ValuesIn(ChildCases())),
                         CaseTestName<ChildCase>);

// A privileged instruction ends the program with the one fault line, at the
// instruction's own offset, and exit code 240.
struct FaultCase {
  const char* name;  // CHILD's command
  const char* label;  // the instruction's label in CHILD.ELF
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class MonitorFault : public ::testing::TestWithParam<std::tuple<Mode, FaultCase>> {};

TEST_P(MonitorFault, PrivilegedInstructionIsAGeneralProtectionFault) {
  const auto& [mode, c] = GetParam();
  const auto symbol = dostest::Symbol(dostest::DosProgram("CHILD.ELF"), c.label);
  ASSERT_TRUE(symbol.has_value()) << c.label;
  DosBox box(mode);
  box.Program(box.Line(std::string("CHILD ") + c.name + " > OUT.TXT"));
  ASSERT_TRUE(box.RunBatch(kRunLimit)) << box.Log();
  const std::string output = box.Output();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(output, m, std::regex("v86: #GP at [0-9A-F]{4}:([0-9A-F]{4})\r\n")))
      << "output: " << output;
  EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), symbol->first);
  EXPECT_EQ(box.ExitCode(), 240);
  EXPECT_EQ(box.State(), "mode=03 rows=24 keys=0");
}

INSTANTIATE_TEST_SUITE_P(DosBox, MonitorFault,
                         ::testing::Combine(::testing::Values(Mode::kV86),
                                            ::testing::Values(FaultCase{"LGDT", "child_lgdt"},
                                                              FaultCase{"LMSW", "child_lmsw"},
                                                              FaultCase{"CR3", "child_cr3"})),
                         CaseTestName<FaultCase>);

// What the monitor says when it cannot start a program, with exit code 241.
std::vector<ChildCase> RefusalCases() {
  return {
      {"NoProgram", "", 241, "usage: V86 PROGRAM [ARGUMENTS]\r\n", nullptr},
      {"MissingProgram", "NOSUCH", 241, "v86: cannot run NOSUCH (DOS error 2)\r\n", nullptr},
      // A monitor under the monitor finds the CPU in virtual-8086 mode.
      {"UnderItself", "V86 CHILD MODE", 241,
       "v86: the CPU runs in protected or virtual-8086 mode already\r\n", nullptr},
  };
}

INSTANTIATE_TEST_SUITE_P(Refusal, Child,
                         ::testing::Combine(::testing::Values(Mode::kV86),
                                            ::testing::ValuesIn(RefusalCases())),
                         CaseTestName<ChildCase>);

}  // namespace
