// build/picshow as people run it, in a real window on a private X server:
// what the window shows, what keys, Ctrl-C, SIGINT and the close button do,
// a failed load that opens no window, and no display at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/file_state.h"
#include "support/pictures.h"
#include "support/reference.h"
#include "support/reports.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace desktop_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::ReadText;

// Bounds on waits for what comes as soon as it can: they guard against a
// hang only, far above what the slowest honest run on a loaded machine takes.
constexpr double kWindowSeconds = 60;  // start-up, window and first frame
constexpr double kEndSeconds = 30;     // from a key or a break to the exit
constexpr double kToolSeconds = 30;    // an X tool's run: a shot, a key, a size
constexpr auto kSettleTime = 30s;      // a shot or size that shows a change
constexpr double kFadeSeconds = 64 / 70.086;

// Every index, 0 included, in runs of four pixels (so that the file stays
// within the loader's 64000 bytes of compressed data), every run and every
// row different from its neighbours: a picture shown one pixel off or one
// rotation off is seen.
std::vector<uint8_t> TestPixels() {
  std::vector<uint8_t> p(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<uint8_t>(x / 4 * 7 + y * 3);
  }
  return p;
}

// Where the 320x200 frame should be in a window of that size: as large as
// fits at 4:3, centred.
struct Area {
  int x, y, w, h;
  friend bool operator==(const Area&, const Area&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Area& a) {
    return out << a.w << "x" << a.h << " at " << a.x << "," << a.y;
  }
};
Area ExpectedArea(int width, int height) {
  if (width * 3 > height * 4) {
    const int w = height * 4 / 3;
    return {(width - w) / 2, 0, w, height};
  }
  const int h = width * 3 / 4;
  return {0, (height - h) / 2, width, h};
}

// Black everywhere outside the picture's area.
bool BarsAreBlack(const Shot& shot) {
  const Area a = ExpectedArea(shot.width, shot.height);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h) continue;
      const uint8_t* p = shot.At(x, y);
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) return false;
    }
  }
  return true;
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { x_ = new Xvfb; }
  static void TearDownTestSuite() {
    delete x_;
    x_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(x_->ok()) << x_->error();
    dir_.Write("pics.d", fixture::PicturePcx(TestPixels(), fixture::GreyPalette()));
  }

  // build/picshow in the test's directory on the private display (or on
  // display), with args on its command line.
  void Start(std::vector<EnvChange> env = {}, const std::vector<std::string>& args = {},
             const std::string& display = "") {
    std::vector<std::string> argv = {PICSHOW_DESKTOP};
    argv.insert(argv.end(), args.begin(), args.end());
    StartArgv(argv, std::move(env), display);
  }

  // A command line as a user types it into a shell in the test's directory,
  // with build/picshow and its companions first in PATH.
  void StartCommand(const std::string& command) {
    const std::string programs = PICSHOW_DESKTOP;
    const char* path = std::getenv("PATH");
    StartArgv({"/bin/sh", "-c", command},
              {{"PATH", programs.substr(0, programs.find_last_of('/')) + ":" +
                            (path != nullptr ? path : "/usr/bin:/bin")}});
  }

  void StartArgv(const std::vector<std::string>& argv, std::vector<EnvChange> env,
                 const std::string& display = "") {
    env.push_back({"DISPLAY", display.empty() ? x_->display() : display});
    // Under LeakSanitizer: what the program writes must stay the only lines
    // on standard error, without the list of the suppressions that matched
    // (D-Bus's block).
    const auto names_lsan = [](const EnvChange& c) { return c.name == "LSAN_OPTIONS"; };
    if (std::none_of(env.begin(), env.end(), names_lsan)) {
      env.push_back({"LSAN_OPTIONS", "print_suppressions=0"});
    }
    env.push_back({"SDL_VIDEODRIVER", std::nullopt});
    env.push_back({"WAYLAND_DISPLAY", std::nullopt});
    program_.emplace(argv, dir_.path(), env, dir_.File("out.txt"), dir_.File("err.txt"));
  }

  // Waits for the window; fails the test if none comes.
  unsigned long WaitForWindow(const std::string& display = "") {
    const std::string on = display.empty() ? x_->display() : display;
    const unsigned long id = FindShowWindow(on, kWindowSeconds);
    if (id == 0) {
      std::string tree;
      RunTool({"xwininfo", "-root", "-tree"}, on, kToolSeconds, &tree);
      ADD_FAILURE() << "no window; " << (program_->running() ? "still running" : "ended")
                    << "; stderr: " << ReadText(dir_.File("err.txt")) << "; windows:\n" << tree;
    }
    return id;
  }

  // A shot taken once the gradient has faded in and is cycling, with its
  // rotation; fails the test if no shot shows picture_ under a rotated
  // gradient.
  std::optional<int> CyclingRotation(unsigned long window, Shot* shot_out = nullptr,
                                     const std::string& display = "") {
    int mismatches = -1;
    const auto deadline = Clock::now() + kSettleTime;
    while (Clock::now() < deadline) {
      const std::optional<Shot> shot =
          Screenshot(display.empty() ? x_->display() : display, window);
      if (!shot) {
        ADD_FAILURE() << "import failed (is imagemagick installed?)";
        return std::nullopt;
      }
      if (std::optional<int> n = FindRotation(*shot, picture_, &mismatches)) {
        if (shot_out != nullptr) *shot_out = *shot;
        return n;
      }
      // Still fading in: the gradient is not at its full levels yet.
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "no shot showed the rotated gradient; fewest wrong pixels " << mismatches;
    return std::nullopt;
  }

  // Where the window is on the screen and its size, as the X server has it.
  Area Geometry(unsigned long window, const std::string& display = "") {
    std::string text;
    Area a{-1, -1, -1, -1};
    EXPECT_EQ(RunTool({"xdotool", "getwindowgeometry", std::to_string(window)},
                      display.empty() ? x_->display() : display, kToolSeconds, &text),
              0);
    const size_t at = text.find("Position: ");
    const size_t size_at = text.find("Geometry: ");
    EXPECT_TRUE(at != std::string::npos && size_at != std::string::npos) << text;
    if (at == std::string::npos || size_at == std::string::npos) return a;
    EXPECT_EQ(std::sscanf(text.c_str() + at, "Position: %d,%d", &a.x, &a.y), 2) << text;
    EXPECT_EQ(std::sscanf(text.c_str() + size_at, "Geometry: %dx%d", &a.w, &a.h), 2) << text;
    return a;
  }

  // The geometry once it is want, or the last one seen after kSettleTime:
  // the program's own moves and resizes take the X server a moment.
  Area GeometryOnceItIs(unsigned long window, const Area& want, const std::string& display = "") {
    const auto deadline = Clock::now() + kSettleTime;
    Area a = Geometry(window, display);
    while (!(a == want) && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      a = Geometry(window, display);
    }
    return a;
  }

  void Focus(unsigned long window, const std::string& display = "") {
    ASSERT_EQ(RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)},
                      display.empty() ? x_->display() : display, kToolSeconds),
              0);
  }

  void Key(unsigned long window, const std::string& key, const std::string& display = "") {
    Focus(window, display);
    ASSERT_EQ(RunTool({"xdotool", "key", key}, display.empty() ? x_->display() : display, kToolSeconds), 0)
        << key;
  }

  // Waits for the end and checks the exit code and that nothing was said.
  void ExpectEnd(int code) {
    ASSERT_TRUE(program_->Wait(kEndSeconds)) << "still running";
    EXPECT_EQ(program_->signal(), 0);
    EXPECT_EQ(program_->exit_code(), code) << ReadText(dir_.File("err.txt"));
    EXPECT_EQ(ReadText(dir_.File("out.txt")), "");
  }

  // picshow OPTIONS FILE shows in its window what picshow-record OPTIONS
  // shows for recorded (by default FILE itself), and ends with 0 at a key.
  void ExpectShownAsRecorded(const std::string& file, const std::string& recorded = "",
                             const std::vector<std::string>& options = {}) {
    picture_ = support::ShownFrame(PICSHOW_RECORD, dir_.File(recorded.empty() ? file : recorded),
                                   options);
    ASSERT_EQ(picture_.size(), 64000u);
    std::vector<std::string> args = options;
    args.push_back(file);
    Start({}, args);
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(CyclingRotation(window));
    Key(window, "space");
    ExpectEnd(0);
  }

  static Xvfb* x_;
  support::TempDir dir_;
  std::optional<Child> program_;
  // The picture that the window must show.
  std::vector<uint8_t> picture_ = TestPixels();
};

Xvfb* Window::x_ = nullptr;

// The ways to the screen: without a graphics card (as under Xvfb) the X
// server scales the frame, and SDL's renderers as a graphics card would use
// them (here on Mesa's software OpenGL, and SDL's software renderer).
constexpr const char* kWays[] = {"", "opengl", "software"};

std::string WayName(const char* way) { return *way != 0 ? way : "server"; }

std::vector<EnvChange> WayEnv(const char* way) {
  std::vector<EnvChange> env;
  if (*way != 0) env.push_back({"SDL_RENDER_DRIVER", way});
  // Under the sanitizers: Mesa's OpenGL leaves blocks behind in libraries
  // that it unloads before the end, where LeakSanitizer can neither free
  // nor name them.
  if (std::string(way) == "opengl") env.push_back({"LSAN_OPTIONS", "detect_leaks=0"});
  return env;
}

class Presenting : public Window, public ::testing::WithParamInterface<const char*> {};

TEST_P(Presenting, ShowsThePictureUnderTheRotatedGradientAndEndsAfterTheFadeOut) {
  Start(WayEnv(GetParam()));
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  Shot shot;
  const std::optional<int> first = CyclingRotation(window, &shot);
  ASSERT_TRUE(first);
  // The default size on a 1280x1024 screen: three times 320x240.
  EXPECT_EQ(shot.width, 960);
  EXPECT_EQ(shot.height, 720);
  // The colours keep cycling: a later shot shows another rotation. The
  // gradient comes round again every 255 retraces, so a shot can catch the
  // same one by chance, but not shot after shot.
  std::optional<int> later;
  for (int shots = 0; shots < 5 && (!later || *later == *first); ++shots) {
    later = CyclingRotation(window);
    ASSERT_TRUE(later);
  }
  EXPECT_NE(*later, *first);

  // From before the key is sent, so that a slow xdotool cannot shorten it.
  const auto before_key = Clock::now();
  Key(window, "space");
  ExpectEnd(0);
  // The 64 steps of the fade-out, one per retrace, come before the end:
  // the retraces are paced by the monitor's refreshes, never faster, and a
  // busy machine only makes them later.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - before_key).count(),
            kFadeSeconds * 0.9);
}

INSTANTIATE_TEST_SUITE_P(Ways, Presenting, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return WayName(info.param); });

// X sizes are 16 bits: 65535 is the largest the server takes. A surface of
// that size in 32-bit pixels is 16 GB, past what SDL's int arithmetic can
// size. The program brings the window back within its bound and goes on.
// Mesa's software OpenGL, which stands in for a graphics card here, sizes a
// drawable in 32 bits itself and reads past it when it draws into one of
// 65535x65535, which it may do in the moment before the program's resize
// reaches the server: under it the window grows to 16384, which Mesa
// draws into and which is still twice the program's bound.
TEST_P(Presenting, SurvivesTheLargestWindowTheServerAcceptsAndShowsThePictureAfterIt) {
  Start(WayEnv(GetParam()));
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(CyclingRotation(window));
  const std::string largest = std::string(GetParam()) == "opengl" ? "16384" : "65535";
  ASSERT_EQ(RunTool({"xdotool", "windowsize", "--sync", std::to_string(window), largest, largest},
                    x_->display(), kToolSeconds),
            0);
  // Its own resize comes back within the bound.
  const auto deadline = Clock::now() + kSettleTime;
  Area a{};
  do {
    std::this_thread::sleep_for(50ms);
    a = Geometry(window);
  } while ((a.w > 8192 || a.h > 8192) && Clock::now() < deadline);
  EXPECT_LE(a.w, 8192) << a;
  EXPECT_LE(a.h, 8192) << a;
  EXPECT_TRUE(program_->running());
  ASSERT_EQ(RunTool({"xdotool", "windowsize", "--sync", std::to_string(window), "640", "480"},
                    x_->display(), kToolSeconds),
            0);
  Shot shot;
  ASSERT_TRUE(CyclingRotation(window, &shot));
  EXPECT_EQ(shot.width, 640);
  Key(window, "space");
  ExpectEnd(0);
}

// The display lost during the show: the X server gone, or the window
// destroyed by another client. The program cannot show anything any more:
// it ends with the code of no display and one line naming the cause.
struct Loss {
  const char* name;
  bool server;        // the X server ends, else xdotool destroys the window
  const char* cause;  // in the line on standard error
};
void PrintTo(const Loss& loss, std::ostream* os) { *os << loss.name; }
constexpr Loss kLosses[] = {
    {"ServerEnds", true, "the connection to the X server is gone"},
    {"WindowDestroyed", false, "the window was destroyed by another X client"},
};

class LosingTheDisplay : public Window,
                         public ::testing::WithParamInterface<std::tuple<const char*, Loss>> {};

TEST_P(LosingTheDisplay, EndsWithTheCodeOfNoDisplayAndOneLineNamingTheCause) {
  const auto& [way, loss] = GetParam();
  // A server of the test's own, for the case that ends it.
  std::optional<Xvfb> own;
  std::string display;
  if (loss.server) {
    own.emplace();
    ASSERT_TRUE(own->ok()) << own->error();
    display = own->display();
  }
  Start(WayEnv(way), {}, display);
  const unsigned long window = WaitForWindow(display);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(CyclingRotation(window, nullptr, display));
  if (loss.server) {
    own->Kill();
  } else {
    ASSERT_EQ(RunTool({"xdotool", "windowclose", std::to_string(window)}, x_->display(), kToolSeconds), 0);
  }
  ExpectEnd(69);
  const std::string err = ReadText(dir_.File("err.txt"));
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(err.find(loss.cause), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Ways, LosingTheDisplay,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::ValuesIn(kLosses)),
                         [](const auto& info) {
                           return WayName(std::get<0>(info.param)) +
                                  std::get<1>(info.param).name;
                         });

// A picture named on the command line stands for pics.d: the window shows
// it, though the directory's own pics.d is another picture.
TEST_F(Window, ShowsThePictureNamedOnTheCommandLine) {
  support::TempDir elsewhere;
  elsewhere.Write("mine.pcx", fixture::PicturePcx(TestPixels(), fixture::GreyPalette()));
  dir_.Write("pics.d", fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kTunnel),
                                           fixture::GreyPalette()));
  Start({}, {elsewhere.File("mine.pcx")});
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(CyclingRotation(window));
  Key(window, "space");
  ExpectEnd(0);
}

// A photo-like 4000x3000 JPEG named on the command line: the window shows
// what picshow-record shows for it, and one line says what was done.
TEST_F(Window, ShowsABigPhotoConvertedInMemory) {
  support::MakeNoisyPhoto(dir_.path(), "photo.jpg");
  ExpectShownAsRecorded("photo.jpg");
  EXPECT_EQ(ReadText(dir_.File("err.txt")),
            "picshow: photo.jpg: 4000\u00d73000 JPEG shown as a 320\u00d7200 picture\n");
}

// --fill and --map on picshow as on picshow-record; a bad --map is a bad
// option.
TEST_F(Window, FillAndMapAsOnTheRecorder) {
  support::MakeWithTool({"convert", "-size", "128x64", "gradient:red-blue", "-colors", "16",
                         "-type", "Palette", "wide.png"},
                        dir_.path());
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--fill"}, std::vector<std::string>{"--map", "index"}}) {
    SCOPED_TRACE(options[0]);
    ExpectShownAsRecorded("wide.png", "", options);
  }
  Start({}, {"--map", "colours", "wide.png"});
  ASSERT_TRUE(program_->Wait(kEndSeconds));
  EXPECT_EQ(program_->exit_code(), 64);
  EXPECT_EQ(ReadText(dir_.File("err.txt")),
            "picshow: --map: takes brightness or index, not 'colours' (picshow --help tells "
            "more)\n");
}

// A PNG with a colour profile that libpng warns about (a grey profile too
// short for its own tag table, on an RGB picture, as exiftool embeds it):
// the window shows the picture, and standard error has the program's one
// line and nothing of the decoder's.
TEST_F(Window, APngWithABadColourProfileGetsOnlyTheProgramsLine) {
  std::vector<uint8_t> profile(132, 0);
  auto put = [&profile](size_t at, const char* text) { std::copy_n(text, 4, &profile[at]); };
  profile[3] = 132;  // the size, big-endian
  put(4, "none");
  profile[8] = 2;  // version 2
  put(12, "mntr");
  put(16, "GRAY");
  put(20, "XYZ ");
  put(36, "acsp");
  dir_.Write("grey.icc", profile);
  support::MakeWithTool({"convert", "-size", "64x48", "gradient:red-blue", "photo.png"},
                        dir_.path());
  support::MakeWithTool({"exiftool", "-q", "-overwrite_original", "-ICC_Profile<=grey.icc",
                         "photo.png"},
                        dir_.path());
  support::ChildOptions o;
  o.directory = dir_.path();
  const support::Outcome magick = support::Run({"convert", "photo.png", "null:"}, o, 60);
  ASSERT_NE(magick.err.find("iCCP"), std::string::npos) << "libpng finds nothing to warn about";

  ExpectShownAsRecorded("photo.png");
  EXPECT_EQ(ReadText(dir_.File("err.txt")),
            "picshow: photo.png: 64\u00d748 PNG shown as a 320\u00d7200 picture\n");
}

// A picture stored turned, with its EXIF orientation: the window shows it
// upright, as the same picture stored upright.
class WindowOrientation : public Window, public ::testing::WithParamInterface<support::Turn> {};

TEST_P(WindowOrientation, ShowsThePictureUpright) {
  support::MakeTurnedPictures(dir_.path(), GetParam());
  const std::string ext = GetParam().extension;
  ExpectShownAsRecorded("stored." + ext, "upright." + ext);
}

INSTANTIATE_TEST_SUITE_P(Turns, WindowOrientation, ::testing::ValuesIn(support::Turns()),
                         [](const auto& info) { return std::string(info.param.name); });

// The commands in a hint: each piece of its advice that reads "COMMAND
// shows ...", with PICTURE standing for a picture of the user's own.
std::vector<std::string> HintCommands(const std::string& hint) {
  std::vector<std::string> commands;
  const size_t advice = hint.find("; ");
  if (advice == std::string::npos) return commands;
  size_t at = advice + 2;
  while (at < hint.size()) {
    const size_t shows = hint.find(" shows ", at);
    if (shows == std::string::npos) break;
    commands.push_back(hint.substr(at, shows - at));
    const size_t next = hint.find(", picshow", shows);
    if (next == std::string::npos) break;
    at = next + 2;
  }
  return commands;
}

// Every hint after a failed load, followed as it is printed: each command
// shows a picture and ends after a key, and no file of the user's changes,
// neither in its bytes nor its times. The user's files: a photo, the old
// copy of a large PCX under the name that a conversion of it would take,
// and the picture of each case (the large PCX under names that a shell or
// a program would take otherwise, too).
TEST_F(Window, EveryHintFollowedAsPrintedShowsAndLosesNothing) {
  support::MakeWithTool({"convert", "-size", "160x120", "gradient:", "photo.jpg"}, dir_.path());
  support::MakeWithTool({"convert", "-size", "640x480", "gradient:", "big.pcx"}, dir_.path());
  for (const char* copy : {"-big.pcx", "it's big.pcx"}) {
    std::filesystem::copy_file(dir_.File("big.pcx"), dir_.File(copy));
  }
  dir_.Write("big-320x200.pcx", fixture::PicturePcx(TestPixels(), fixture::GreyPalette()));
  dir_.Write("notes.txt", std::vector<uint8_t>(1000, 'a'));
  const std::vector<uint8_t> pcx = fixture::PicturePcx(TestPixels(), fixture::GreyPalette());
  struct Case {
    const char* name;
    std::vector<std::string> args;  // of the picshow that fails to load
    std::string pics_d;  // what ./pics.d is: "" none, "jpeg", or "read-only"
    std::string opening;  // how the hint begins
  };
  const Case cases[] = {
      {"nothing", {}, "", "picshow: no picture named, and no pics.d in " + dir_.path() + "; "},
      {"missing", {"missing.png"}, "", "picshow: missing.png cannot be read ("},
      {"not a picture", {"notes.txt"}, "", "picshow: notes.txt is not a picture that picshow reads; "},
      {"large PCX", {"big.pcx"}, "",
       "picshow: big.pcx is a PCX picture that the show cannot take as it is; picshow-convert "
       "big.pcx big-320x200-2.pcx && picshow big-320x200-2.pcx shows it"},
      {"a name like an option", {"--", "-big.pcx"}, "",
       "picshow: -big.pcx is a PCX picture that the show cannot take as it is; picshow-convert "
       "./-big.pcx ./-big-320x200.pcx && picshow ./-big-320x200.pcx shows it"},
      {"a name with a quote", {"it's big.pcx"}, "",
       "picshow: it's big.pcx is a PCX picture that the show cannot take as it is; "
       "picshow-convert 'it'\\''s big.pcx' 'it'\\''s big-320x200.pcx' && picshow "
       "'it'\\''s big-320x200.pcx' shows it"},
      {"JPEG as pics.d", {}, "jpeg", "picshow: pics.d in " + dir_.path() + " is a JPEG picture"},
      {"read-only pics.d", {}, "read-only",
       "picshow: pics.d in " + dir_.path() + " is read-only, and the show opens the pics.d it "
       "finds for writing too; picshow pics.d shows it"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(dir_.File("pics.d"));
    std::filesystem::remove(dir_.File("big-320x200-2.pcx"));
    for (const char* made : {"pics-320x200.pcx", "-big-320x200.pcx", "it's big-320x200.pcx"}) {
      std::filesystem::remove(dir_.File(made));
    }
    if (k.pics_d == "jpeg") {
      std::filesystem::copy_file(dir_.File("photo.jpg"), dir_.File("pics.d"));
    } else if (k.pics_d == "read-only") {
      dir_.Write("pics.d", pcx);
      ASSERT_EQ(chmod(dir_.File("pics.d").c_str(), 0444), 0);
    }
    std::map<std::string, support::FileState> before;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename();
      if (name == "out.txt" || name == "err.txt") continue;
      support::SetOldTimes(e.path());
      before[name] = support::StateOf(e.path());
    }

    Start({}, k.args);
    ASSERT_TRUE(program_->Wait(kEndSeconds));
    EXPECT_GE(program_->exit_code(), 1);
    EXPECT_LE(program_->exit_code(), 3);
    const std::string hint = ReadText(dir_.File("err.txt"));
    EXPECT_EQ(hint.rfind(k.opening, 0), 0u) << hint;
    ASSERT_EQ(hint.find('\n'), hint.size() - 1) << hint;
    const std::vector<std::string> commands = HintCommands(hint);
    ASSERT_FALSE(commands.empty()) << hint;
    for (std::string command : commands) {
      SCOPED_TRACE(command);
      const size_t picture = command.find("PICTURE");
      if (picture != std::string::npos) command.replace(picture, 7, "photo.jpg");
      StartCommand(command);
      const unsigned long window = WaitForWindow();
      ASSERT_NE(window, 0u);
      Key(window, "space");
      ExpectEnd(0);
    }
    for (const auto& [name, state] : before) {
      EXPECT_TRUE(support::StateOf(dir_.File(name)) == state) << name << " changed";
    }
  }
}

TEST_F(Window, KeepsItsProportionsWithBarsWhenResized) {
  Start();
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  struct {
    int w, h;
  } sizes[] = {{1000, 600}, {500, 700}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    ASSERT_EQ(RunTool({"xdotool", "windowsize", "--sync", std::to_string(window),
                       std::to_string(size.w), std::to_string(size.h)},
                      x_->display(), kToolSeconds),
              0);
    // Until the program has drawn at the new size, the shot may show the
    // old picture; CyclingRotation looks until it finds the new one.
    Shot shot;
    ASSERT_TRUE(CyclingRotation(window, &shot));
    EXPECT_EQ(shot.width, size.w);
    EXPECT_EQ(shot.height, size.h);
    EXPECT_TRUE(BarsAreBlack(shot));
  }
  Key(window, "space");
  ExpectEnd(0);
}

// The whole screen of the private server, and the window's first place and
// size on it: 960x720, centred.
constexpr Area kScreen{0, 0, 1280, 1024};
constexpr Area kFirstWindow{160, 152, 960, 720};

// --fullscreen: the window covers the screen, and the picture in it is as
// large as fits at 4:3, centred, with black around it, exact under the
// gradient, whichever way the frame is scaled. Alt+Enter gives the window
// back, and the program never sees that key: the show goes on until a key
// of its own.
TEST_P(Presenting, FullscreenCoversTheScreenWithThePictureCentredUntilAltEnter) {
  Start(WayEnv(GetParam()), {"--fullscreen"});
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(GeometryOnceItIs(window, kScreen), kScreen);
  const Area picture = ExpectedArea(kScreen.w, kScreen.h);
  EXPECT_EQ(picture.w * 3, picture.h * 4);
  EXPECT_EQ(picture.x * 2 + picture.w, kScreen.w);
  EXPECT_EQ(picture.y * 2 + picture.h, kScreen.h);
  Shot shot;
  ASSERT_TRUE(CyclingRotation(window, &shot));
  EXPECT_EQ(shot.width, kScreen.w);
  EXPECT_EQ(shot.height, kScreen.h);
  EXPECT_TRUE(BarsAreBlack(shot));

  Key(window, "alt+Return");
  EXPECT_EQ(GeometryOnceItIs(window, kFirstWindow), kFirstWindow);
  ASSERT_TRUE(CyclingRotation(window, &shot));
  EXPECT_EQ(shot.width, kFirstWindow.w);
  // A key that reached the program would have ended the show by now: the
  // fade-out takes 0.9 s.
  EXPECT_FALSE(program_->Wait(1.5)) << "Alt+Enter reached the program";
  Key(window, "space");
  ExpectEnd(0);
}

// From a window that was moved and resized to the whole screen and back,
// twice: each time the window has its size and place again, and the show
// goes on.
TEST_F(Window, AltEnterSwitchesEitherWayAndGivesBackTheWindowsSizeAndPlace) {
  Start();
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  const Area moved{50, 60, 700, 500};
  ASSERT_EQ(RunTool({"xdotool", "windowsize", "--sync", std::to_string(window),
                     std::to_string(moved.w), std::to_string(moved.h)},
                    x_->display(), kToolSeconds),
            0);
  ASSERT_EQ(RunTool({"xdotool", "windowmove", "--sync", std::to_string(window),
                     std::to_string(moved.x), std::to_string(moved.y)},
                    x_->display(), kToolSeconds),
            0);
  ASSERT_EQ(GeometryOnceItIs(window, moved), moved);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Key(window, "alt+Return");
    EXPECT_EQ(GeometryOnceItIs(window, kScreen), kScreen);
    Key(window, "alt+KP_Enter");
    EXPECT_EQ(GeometryOnceItIs(window, moved), moved);
  }
  Shot shot;
  ASSERT_TRUE(CyclingRotation(window, &shot));
  EXPECT_EQ(shot.width, moved.w);
  EXPECT_TRUE(BarsAreBlack(shot));
  // A key that reached the program would have ended the show by now: the
  // fade-out takes 0.9 s.
  EXPECT_FALSE(program_->Wait(1.5)) << "Alt+Enter reached the program";
  Key(window, "space");
  ExpectEnd(0);
}

// Under a window manager that follows the desktop conventions, as on a
// user's desktop: the program asks it for the whole screen and back, and
// the window manager puts the window where it was.
TEST_F(Window, FullscreenUnderAWindowManagerAndBack) {
  Xvfb own;
  ASSERT_TRUE(own.ok()) << own.error();
  Child manager({"openbox"}, dir_.path(), {{"DISPLAY", own.display()}}, dir_.File("wm-out.txt"),
                dir_.File("wm-err.txt"));
  // The window manager is there once it keeps its check window on the root.
  const auto deadline = Clock::now() + kSettleTime;
  std::string root;
  while (root.find("window id") == std::string::npos && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, own.display(), kToolSeconds, &root);
  }
  ASSERT_NE(root.find("window id"), std::string::npos) << ReadText(dir_.File("wm-err.txt"));

  Start({}, {}, own.display());
  const unsigned long window = WaitForWindow(own.display());
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(CyclingRotation(window, nullptr, own.display()));
  const Area placed = Geometry(window, own.display());
  EXPECT_EQ(placed.w, kFirstWindow.w);
  EXPECT_EQ(placed.h, kFirstWindow.h);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Key(window, "alt+Return", own.display());
    EXPECT_EQ(GeometryOnceItIs(window, kScreen, own.display()), kScreen);
    Shot shot;
    ASSERT_TRUE(CyclingRotation(window, &shot, own.display()));
    EXPECT_EQ(shot.width, kScreen.w);
    EXPECT_TRUE(BarsAreBlack(shot));
    Key(window, "alt+Return", own.display());
    EXPECT_EQ(GeometryOnceItIs(window, placed, own.display()), placed);
  }
  // A key that reached the program would have ended the show by now: the
  // fade-out takes 0.9 s.
  EXPECT_FALSE(program_->Wait(1.5)) << "Alt+Enter reached the program";
  Key(window, "space", own.display());
  ExpectEnd(0);
}

// Keys that end the show, each as DOS delivers it: text, an extended key,
// a control character.
class EndingKey : public Window, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndingKey, EndsTheShow) {
  Start();
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  Key(window, GetParam());
  ExpectEnd(0);
}

INSTANTIATE_TEST_SUITE_P(Keys, EndingKey,
                         ::testing::Values("a", "F1", "Up", "Escape", "Return", "ctrl+a"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(Window, ModifierAndLockKeysAloneDoNotEndTheShow) {
  Start();
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  for (const char* key : {"shift", "ctrl", "alt", "Caps_Lock", "Caps_Lock", "Num_Lock",
                          "Num_Lock", "Super_L"}) {
    Key(window, key);
  }
  // Several key tests later (one per retrace) the show still runs.
  EXPECT_FALSE(program_->Wait(1.0));
  ASSERT_TRUE(CyclingRotation(window));
  Key(window, "space");
  ExpectEnd(0);
}

// The ways to break into the show, each a console break: the program ends
// with 255 and says nothing. Some come once the gradient cycles, some while
// it still fades in.
enum class BreakBy { kKey, kSigint, kClosingTheWindow };

struct BreakCase {
  const char* name;
  BreakBy by;
  const char* key;  // for BreakBy::kKey
  bool once_cycling;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

constexpr BreakCase kBreaks[] = {
    {"CtrlC", BreakBy::kKey, "ctrl+c", true},
    {"CtrlBreak", BreakBy::kKey, "ctrl+Pause", false},
    {"Sigint", BreakBy::kSigint, nullptr, true},
    {"ClosingTheWindow", BreakBy::kClosingTheWindow, nullptr, false},
};

class ConsoleBreak : public Window, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(ConsoleBreak, EndsWith255AndNothingSaid) {
  const BreakCase& c = GetParam();
  Start();
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  if (c.once_cycling) {
    ASSERT_TRUE(CyclingRotation(window));
  }
  switch (c.by) {
    case BreakBy::kKey:
      Key(window, c.key);
      break;
    case BreakBy::kSigint:
      ASSERT_EQ(kill(program_->pid(), SIGINT), 0);
      break;
    case BreakBy::kClosingTheWindow: {
      XClient x(x_->display());
      ASSERT_TRUE(x.ok());
      x.AskToClose(window);
      break;
    }
  }
  ExpectEnd(255);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConsoleBreak, ::testing::ValuesIn(kBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, AFailedLoadOpensNoWindow) {
  XClient x(x_->display());
  ASSERT_TRUE(x.ok());
  x.WatchNewWindows();
  ASSERT_EQ(unlink(dir_.File("pics.d").c_str()), 0);
  Start();
  ASSERT_TRUE(program_->Wait(kEndSeconds));
  EXPECT_EQ(program_->exit_code(), 1);
  const std::string out = ReadText(dir_.File("out.txt"));
  // One line: the prefix, the loader's message, CR LF.
  EXPECT_EQ(out, support::LoadFailureLine(1));
  // And one hint on standard error: where the picture was looked for, and
  // how to show one.
  const std::string err = ReadText(dir_.File("err.txt"));
  EXPECT_EQ(err.rfind("picshow: no picture named, and no pics.d in " + dir_.path() + "; ", 0), 0u)
      << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(x.NewWindowsSoFar(), 0);
}

// No display at all: the program ends at the switch to mode 13h with its
// own exit code and one line on standard error, and leaves the picture
// alone.
class NoDisplay : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(NoDisplay, EndsWithItsOwnCodeAndOneLine) {
  support::TempDir dir;
  const std::vector<uint8_t> picture = fixture::PicturePcx(TestPixels(), fixture::GreyPalette());
  dir.Write("pics.d", picture);
  struct stat before {};
  ASSERT_EQ(stat(dir.File("pics.d").c_str(), &before), 0);
  Child program({PICSHOW_DESKTOP}, dir.path(),
                {{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"SDL_VIDEODRIVER", GetParam()}},
                dir.File("out.txt"), dir.File("err.txt"));
  ASSERT_TRUE(program.Wait(kEndSeconds));
  EXPECT_EQ(program.exit_code(), 69);
  EXPECT_EQ(ReadText(dir.File("out.txt")), "");
  const std::string err = ReadText(dir.File("err.txt"));
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  struct stat after {};
  ASSERT_EQ(stat(dir.File("pics.d").c_str(), &after), 0);
  EXPECT_EQ(support::ReadBytes(dir.File("pics.d")), picture);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoDisplay,
                         ::testing::Values(std::nullopt, std::optional<std::string>("x11")),
                         [](const auto& info) {
                           return std::string(info.param ? "X11" : "AnyDriver");
                         });

}  // namespace
}  // namespace desktop_test
