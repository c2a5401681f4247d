// make install and make uninstall with a PREFIX or DESTDIR that holds a
// blank: make would cut it there and install somewhere else, so the target
// refuses it in one line, with make's code, before anything is configured,
// built or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

TEST(InstallPaths, APathWithABlankIsRefusedBeforeAnythingIsDone) {
  struct Case {
    const char* target;
    const char* variable;
    const char* value;  // under the test's directory
  };
  const Case cases[] = {
      {"install", "PREFIX", "with space"},
      {"install", "PREFIX", "with\ttab"},
      {"install", "DESTDIR", "stage with space"},
      {"uninstall", "DESTDIR", "stage with space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.variable);
    support::TempDir dir;
    const std::string value = dir.File(c.value);
    std::vector<std::string> argv = {"make", "--no-print-directory", "-C", PICSHOW_SOURCE_DIR,
                                     c.target, "BUILD=" + dir.File("build"),
                                     std::string(c.variable) + "=" + value};
    if (std::string(c.variable) != "DESTDIR") argv.push_back("DESTDIR=" + dir.File("stage"));
    support::ChildOptions o;
    o.own_group = true;
    o.unset_env = {"MAKEFLAGS", "MFLAGS", "PREFIX", "DESTDIR"};
    const support::Outcome r = support::Run(argv, o, 120);
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    const std::string said = std::string(c.variable) + "=\"" + value + "\" holds a blank";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      left.push_back(e.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << "nothing configured, built or installed";
  }
}

}  // namespace
