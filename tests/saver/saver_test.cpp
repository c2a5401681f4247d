// build/picshow-saver as XScreenSaver runs it, on a private X server: in a
// window given by XSCREENSAVER_WINDOW, on the root window, the pictures of
// a folder in turn with a broken one among them, and its ends: SIGTERM,
// and the window destroyed under it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace saver_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using desktop_test::Child;
using desktop_test::EnvChange;
using desktop_test::Shot;
using support::ReadText;

// Guards against a hang only: start-up, a fade-in, a picture's time.
constexpr auto kLongest = 60s;
constexpr double kSeconds = 60;

// Two pictures that no rotation of the gradient makes alike: every index
// in runs of four, and the same turned around.
std::vector<uint8_t> Pixels(bool turned) {
  std::vector<uint8_t> p(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int v = x / 4 * 7 + y * 3;
      p[y * 320 + x] = static_cast<uint8_t>(turned ? 255 - v : v);
    }
  }
  return p;
}

class Saver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { x_ = new desktop_test::Xvfb; }
  static void TearDownTestSuite() {
    delete x_;
    x_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(x_->ok()) << x_->error();
    client_.emplace(x_->display());
    ASSERT_TRUE(client_->ok());
  }
  void TearDown() override {
    if (program_ && program_->running()) program_->Kill();
  }

  void Start(const std::vector<std::string>& args, std::vector<EnvChange> env = {}) {
    std::vector<std::string> argv = {PICSHOW_SAVER};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back({"DISPLAY", x_->display()});
    env.push_back({"XSCREENSAVER_WINDOW", std::nullopt});
    program_.emplace(argv, dir_.path(), env, dir_.File("out.txt"), dir_.File("err.txt"));
  }

  // Waits until a shot of window shows picture under a rotated gradient;
  // the shot goes to out.
  bool Shows(unsigned long window, const std::vector<uint8_t>& picture, Shot* out = nullptr) {
    int mismatches = -1;
    const auto deadline = Clock::now() + kLongest;
    while (Clock::now() < deadline && program_->running()) {
      const std::optional<Shot> shot = desktop_test::Screenshot(x_->display(), window);
      if (!shot) return false;
      if (desktop_test::FindRotation(*shot, picture, &mismatches)) {
        if (out != nullptr) *out = *shot;
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "never shown; fewest wrong pixels " << mismatches
                  << "; stderr: " << ReadText(dir_.File("err.txt"));
    return false;
  }

  // Waits until standard output holds text.
  bool Said(const std::string& text) {
    const auto deadline = Clock::now() + kLongest;
    while (Clock::now() < deadline) {
      if (ReadText(dir_.File("out.txt")).find(text) != std::string::npos) return true;
      if (!program_->running()) break;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "never said '" << text << "'; out: " << ReadText(dir_.File("out.txt"))
                  << "; err: " << ReadText(dir_.File("err.txt"));
    return false;
  }

  static inline desktop_test::Xvfb* x_ = nullptr;
  support::TempDir dir_;
  std::optional<desktop_test::XClient> client_;
  std::optional<Child> program_;
};

TEST_F(Saver, ShowsExactFramesInTheWindowXScreenSaverGivesAndEndsAtOnceOnSigterm) {
  dir_.Write("a.pcx", fixture::PicturePcx(Pixels(false), fixture::GreyPalette()));
  const unsigned long window = client_->CreateWindow(800, 500);
  ASSERT_NE(window, 0u);
  Start({"--picture", "a.pcx"}, {{"XSCREENSAVER_WINDOW", std::to_string(window)}});
  Shot shot;
  ASSERT_TRUE(Shows(window, Pixels(false), &shot));
  EXPECT_EQ(shot.width, 800);
  // 800x500 is wider than 4:3: 666x500 in the middle, black at the sides.
  for (const int x : {0, 60, 733, 799}) {
    const uint8_t* p = shot.At(x, 250);
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "x " << x;
  }
  program_->Signal(SIGTERM);
  ASSERT_TRUE(program_->Wait(kSeconds));
  EXPECT_EQ(program_->exit_code(), 0);
  EXPECT_EQ(ReadText(dir_.File("err.txt")), "");
}

TEST_F(Saver, ShowsExactFramesOnTheRootWindowAndEndsOnSigint) {
  dir_.Write("a.pcx", fixture::PicturePcx(Pixels(true), fixture::GreyPalette()));
  Start({"-root", "--picture", "a.pcx"});
  ASSERT_TRUE(Shows(client_->Root(), Pixels(true)));
  program_->Signal(SIGINT);
  ASSERT_TRUE(program_->Wait(kSeconds));
  EXPECT_EQ(program_->exit_code(), 0);
}

TEST_F(Saver, ShowsAFoldersPicturesInTurnAndSkipsABrokenOneWithItsLine) {
  ASSERT_EQ(::mkdir(dir_.File("pictures").c_str(), 0700), 0);
  dir_.Write("pictures/1.pcx", fixture::PicturePcx(Pixels(false), fixture::GreyPalette()));
  dir_.Write("pictures/2.pcx", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'c', 'x'});
  dir_.Write("pictures/3.pcx", fixture::PicturePcx(Pixels(true), fixture::GreyPalette()));
  const unsigned long window = client_->CreateWindow(640, 480);
  Start({"--folder", "pictures"}, {{"XSCREENSAVER_WINDOW", std::to_string(window)},
                                   {"PICSHOW_SAVER_TEST_SECONDS", "3"}});
  // Each picture ends as the show ends after a key, with its fade-out, and
  // the next run starts with its fade-in.
  ASSERT_TRUE(Shows(window, Pixels(false)));
  ASSERT_TRUE(Said("picshow-saver: pictures/1.pcx: ended with 0\n"));
  ASSERT_TRUE(Shows(window, Pixels(true)));
  ASSERT_TRUE(Said("picshow-saver: pictures/3.pcx: ended with 0\n"));
  ASSERT_TRUE(Shows(window, Pixels(false)));
  program_->Signal(SIGTERM);
  ASSERT_TRUE(program_->Wait(kSeconds));
  EXPECT_EQ(program_->exit_code(), 0);
  const std::string out = ReadText(dir_.File("out.txt"));
  EXPECT_LT(out.find("1.pcx: ended with 0"), out.find("2.pcx: ended with"));
  EXPECT_LT(out.find("2.pcx: ended with"), out.find("3.pcx: ended with 0"));
  const std::string err = ReadText(dir_.File("err.txt"));
  EXPECT_EQ(err.rfind("picshow-saver: pictures/2.pcx: ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

TEST_F(Saver, EndsWithTheDisplayCodeAndOneLineWhenItsWindowIsDestroyed) {
  dir_.Write("a.pcx", fixture::PicturePcx(Pixels(false), fixture::GreyPalette()));
  const unsigned long window = client_->CreateWindow(400, 300);
  Start({"-window-id", std::to_string(window), "--picture", "a.pcx"});
  ASSERT_TRUE(Shows(window, Pixels(false)));
  client_->DestroyWindow(window);
  ASSERT_TRUE(program_->Wait(kSeconds));
  EXPECT_EQ(program_->exit_code(), 69);
  EXPECT_EQ(ReadText(dir_.File("err.txt")),
            "picshow-saver: lost the window: the window was destroyed by another X client\n");
}

}  // namespace
}  // namespace saver_test
