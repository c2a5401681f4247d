// The configure on machines with one package hidden each: a package of an
// optional part leaves that part out with one warning and the show still
// builds; a package of the show stops the configure with the one line that
// names it. Each row is a fresh configure of the project in a folder of its
// own under the build, and a build of picshow; the row with nothing hidden
// runs first and fills the compiler cache that the others build from.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"

namespace {

namespace fs = std::filesystem;

// Far above an honest configure and build of the show on a busy machine.
constexpr double kLimitSeconds = 1200;

struct Row {
  const char* name;
  std::vector<std::string> hidden;  // CMAKE_DISABLE_FIND_PACKAGE_<Name>
  std::set<std::string> lines;      // the configure's lines about groups
  bool builds;                      // else the configure stops
};

std::string ShowNeeds(const std::string& packages) {
  return "picshow needs " + packages + ": install the 'show' group (tools/install-deps.sh show)";
}

std::string NotConfigured(const std::string& what, const std::string& packages,
                          const std::string& group) {
  return what + " not configured (no " + packages + "): install the '" + group +
         "' group (make deps)";
}

// What the configure says about package groups: the text of each message
// of picshow_group, as one line.
std::set<std::string> GroupLines(const std::string& output) {
  std::set<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start == 0) continue;
    line = line.substr(start);
    if (line.find(" not configured (") != std::string::npos ||
        line.rfind("picshow needs ", 0) == 0) {
      lines.insert(line);
    }
  }
  return lines;
}

support::Outcome RunIn(const std::vector<std::string>& argv) {
  support::ChildOptions o;
  o.set_env = {std::string("CCACHE_DIR=") + PICSHOW_BINARY_DIR + "/configure-table/ccache",
               // The rows' folders differ; their objects do not.
               "CCACHE_NOHASHDIR=1"};
  return support::Run(argv, o, kLimitSeconds);
}

void ConfigureAndBuild(const Row& row, int jobs) {
  // The tests' group is here, or this test would not be built; the table
  // hides one package at a time from a machine with every library.
  if (!PICSHOW_BENCH_CONFIGURED) {
    GTEST_SKIP() << "the benchmarks' group is not installed here (make deps installs it)";
  }
  const std::string dir = std::string(PICSHOW_BINARY_DIR) + "/configure-table/" + row.name;
  fs::remove_all(dir);
  std::vector<std::string> configure = {PICSHOW_CMAKE, "-S", PICSHOW_SOURCE_DIR, "-B", dir,
                                        "-G", PICSHOW_GENERATOR,
                                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo"};
  if (std::string(PICSHOW_CCACHE) != "") {
    configure.push_back(std::string("-DCMAKE_CXX_COMPILER_LAUNCHER=") + PICSHOW_CCACHE);
  }
  for (const std::string& name : row.hidden) {
    configure.push_back("-DCMAKE_DISABLE_FIND_PACKAGE_" + name + "=ON");
  }
  const support::Outcome c = RunIn(configure);
  ASSERT_TRUE(c.started);
  ASSERT_FALSE(c.timed_out);
  EXPECT_EQ(GroupLines(c.out + c.err), row.lines) << c.out << c.err;
  if (!row.builds) {
    EXPECT_NE(c.exit_code, 0) << c.out << c.err;
    // A folder is kept only to look into after a failure.
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    return;
  }
  ASSERT_EQ(c.exit_code, 0) << c.out << c.err;
  const support::Outcome b = RunIn({PICSHOW_CMAKE, "--build", dir, "-j", std::to_string(jobs),
                                    "--target", "picshow"});
  ASSERT_FALSE(b.timed_out);
  ASSERT_EQ(b.exit_code, 0) << b.out << b.err;
  EXPECT_TRUE(fs::exists(dir + "/picshow"));
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(ConfigureWithEverything, ConfiguresEveryPartAndBuildsTheShow) {
  ConfigureAndBuild({"everything", {}, {}, true}, 4);
}

class ConfigureWithout : public ::testing::TestWithParam<Row> {};

TEST_P(ConfigureWithout, LeavesOutItsPartOrStops) {
  ConfigureAndBuild(GetParam(), 2);
}

const Row kRows[] = {
    {"GTest", {"GTest"}, {NotConfigured("tests", "libgtest-dev, libgmock-dev", "tests")}, true},
    // GoogleTest without GoogleMock or SDL_image: a common machine.
    {"GMock_SDL2_image",
     {"GMock", "SDL2_image"},
     {NotConfigured("tests", "libgmock-dev, libsdl2-image-dev", "tests"),
      NotConfigured("benchmarks", "libsdl2-image-dev", "bench")},
     true},
    {"benchmark", {"benchmark"}, {NotConfigured("benchmarks", "libbenchmark-dev", "bench")}, true},
    // zlib is not in the table: libpng-dev, which the show needs, brings it.
    {"SDL2", {"SDL2"}, {ShowNeeds("libsdl2-dev")}, false},
    // Without X11 the window presents through SDL's renderers alone.
    {"X11",
     {"X11"},
     {"picshow-saver and the desktop's X server scaling not configured (no libx11-dev, "
      "libxrender-dev or libxext-dev): install the 'show' group",
      NotConfigured("window tests", "libx11-dev", "show")},
     true},
    {"PNG", {"PNG"}, {ShowNeeds("libpng-dev")}, false},
    {"JPEG", {"JPEG"}, {ShowNeeds("libjpeg62-turbo-dev")}, false},
    {"GIF", {"GIF"}, {ShowNeeds("libgif-dev")}, false},
    {"WebP", {"WebP"}, {ShowNeeds("libwebp-dev")}, false},
    {"Exif", {"Exif"}, {ShowNeeds("libexif-dev")}, false},
};

INSTANTIATE_TEST_SUITE_P(Hidden, ConfigureWithout, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
