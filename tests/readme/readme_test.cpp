// The README's commands as a newcomer types them: every indented command
// line of README.md, as written, through sh -c at the top of what stands
// for a fresh clone (a directory with the build as build/, no pics.d, and
// the photo.jpg of one's own that the lines name), after the target that
// each one names. A show in a window runs on a private X server and ends
// with a key.
//
// The make targets themselves cannot run here: make test runs this very
// test, and make run installs packages and builds into the source tree's
// own build/. For them, and for the make lines of docs/ (make install
// writes outside the build), make -n shows that the target and its
// variables are there and what it would run, without running it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

constexpr double kRunSeconds = 300;
constexpr double kWindowSeconds = 60;
constexpr double kToolSeconds = 30;

// The indented lines of a Markdown file, without their comments.
std::vector<std::string> IndentedLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> commands;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    ", 0) != 0) continue;
    const size_t comment = line.find(" #");
    if (comment != std::string::npos) line.resize(comment);
    const size_t begin = line.find_first_not_of(' ');
    const size_t end = line.find_last_not_of(' ');
    if (begin != std::string::npos) commands.push_back(line.substr(begin, end - begin + 1));
  }
  return commands;
}

std::vector<std::string> Words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether make knows the target and its variables: make -n in the source
// tree shows what it would run, and runs nothing.
void ExpectMakeKnows(const std::vector<std::string>& words) {
  std::vector<std::string> argv = {"make", "-n"};
  argv.insert(argv.end(), words.begin() + 1, words.end());
  support::ChildOptions o;
  o.directory = PICSHOW_SOURCE_DIR;
  const support::Outcome r = support::Run(argv, o, kRunSeconds);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out, "") << "it would do nothing";
}

class Readme : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory_symlink(PICSHOW_BUILD_DIR, clone_.File("build"));
    support::MakeWithTool({"convert", "-size", "400x300", "plasma:", "photo.jpg"}, clone_.path());
  }

  // A command that opens the show's window: it ends when a key is typed
  // into the window.
  void RunInWindow(const std::string& command) {
    desktop_test::Xvfb x;
    ASSERT_TRUE(x.ok()) << x.error();
    desktop_test::Child show({"/bin/sh", "-c", command}, clone_.path(),
                             {{"DISPLAY", x.display()},
                              {"SDL_VIDEODRIVER", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt}},
                             clone_.File("out.txt"), clone_.File("err.txt"));
    const unsigned long window = desktop_test::FindShowWindow(x.display(), kWindowSeconds);
    ASSERT_NE(window, 0u) << "no window: " << support::ReadText(clone_.File("err.txt"));
    ASSERT_EQ(desktop_test::RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)},
                                    x.display(), kToolSeconds),
              0);
    ASSERT_EQ(desktop_test::RunTool({"xdotool", "key", "space"}, x.display(), kToolSeconds), 0);
    ASSERT_TRUE(show.Wait(kRunSeconds)) << "the show did not end after the key";
    EXPECT_EQ(show.exit_code(), 0) << support::ReadText(clone_.File("err.txt"));
    std::filesystem::remove(clone_.File("out.txt"));
    std::filesystem::remove(clone_.File("err.txt"));
  }

  support::TempDir clone_;
};

TEST_F(Readme, EveryIndentedCommandRunsAsWritten) {
  const std::vector<std::string> commands = IndentedLines(PICSHOW_SOURCE_DIR "/README.md");
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::vector<std::string> words = Words(command);
    if (words[0] == "make") {
      ExpectMakeKnows(words);
      continue;
    }
    ASSERT_EQ(words[0].rfind("build/", 0), 0u) << "neither a make target nor a program built";
    if (words[0] == "build/picshow") {
      RunInWindow(command);
      continue;
    }
    support::ChildOptions o;
    o.directory = clone_.path();
    const support::Outcome r = support::Run({"/bin/sh", "-c", command}, o, kRunSeconds);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The file that the command names last is what it makes.
    const std::string made = clone_.File(words.back());
    EXPECT_TRUE(std::filesystem::exists(made) && std::filesystem::file_size(made) > 0)
        << words.back() << " was not made";
  }
  // No command left a pics.d behind, so each one ran as in a fresh clone.
  EXPECT_FALSE(std::filesystem::exists(clone_.File("pics.d")));
}

// The make lines of docs/ (make install and its variables): each one there
// is, as written.
TEST(Docs, EveryIndentedMakeLineIsATargetAsWritten) {
  int lines = 0;
  for (const auto& e : std::filesystem::directory_iterator(PICSHOW_SOURCE_DIR "/docs")) {
    if (e.path().extension() != ".md") continue;
    for (const std::string& line : IndentedLines(e.path())) {
      const std::vector<std::string> words = Words(line);
      if (words[0] != "make") continue;
      SCOPED_TRACE(e.path().filename().string() + ": " + line);
      ExpectMakeKnows(words);
      ++lines;
    }
  }
  EXPECT_GT(lines, 0);
}

}  // namespace
