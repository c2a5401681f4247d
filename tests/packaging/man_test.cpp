// The man pages as man shows them: each one renders, and names every
// option that its program's --help names.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/child.h"

namespace {

struct Page {
  const char* program;
  const char* path;  // the program in the build
};

const Page kPages[] = {
    {"picshow", PICSHOW_DESKTOP},
    {"picshow-record", PICSHOW_RECORD},
    {"picshow-convert", PICSHOW_CONVERT},
    {"picshow-sample", PICSHOW_SAMPLE},
};

std::set<std::string> Options(const std::string& text) {
  static const std::regex option("--[a-z][a-z0-9-]*");
  std::set<std::string> found;
  for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i) {
    found.insert(i->str());
  }
  return found;
}

TEST(ManPages, RenderAndNameEveryOptionOfHelp) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.program);
    support::ChildOptions o;
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    const support::Outcome help = support::Run({page.path, "--help"}, o, 60);
    ASSERT_EQ(help.exit_code, 0) << help.err;
    const std::set<std::string> options = Options(help.out);
    ASSERT_FALSE(options.empty()) << help.out;

    // Plain ASCII, lines wide enough and no hyphenation, so that an option
    // shows as the program writes it.
    o.set_env = {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat", "PAGER=cat"};
    const std::string file = std::string(PICSHOW_MAN_DIR) + "/" + page.program + ".1.gz";
    const support::Outcome man = support::Run({"man", "--nh", "--nj", "-l", file}, o, 60);
    ASSERT_EQ(man.exit_code, 0) << man.err;
    EXPECT_EQ(man.err, "");
    EXPECT_NE(man.out.find("NAME\n       " + std::string(page.program) + " - "),
              std::string::npos)
        << man.out;
    for (const std::string& option : options) {
      EXPECT_TRUE(Options(man.out).count(option)) << option << " missing in\n" << man.out;
    }
  }
}

}  // namespace
