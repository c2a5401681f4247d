// The man pages as man shows them: each one renders without a warning, has
// the sections a Debian user looks for, and names every option and every
// exit code that its program's --help names.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"

namespace {

struct Page {
  std::string name;     // "picshow-record"
  std::string section;  // "1"
  std::string program;  // the program in the build
};

// PICSHOW_MAN_PROGRAMS: "name.section=path", apart by '|'.
std::vector<Page> Pages() {
  std::vector<Page> pages;
  std::istringstream in(PICSHOW_MAN_PROGRAMS);
  for (std::string item; std::getline(in, item, '|');) {
    const size_t eq = item.find('=');
    const std::string page = item.substr(0, eq);
    const size_t dot = page.rfind('.');
    pages.push_back({page.substr(0, dot), page.substr(dot + 1), item.substr(eq + 1)});
  }
  return pages;
}

std::set<std::string> Options(const std::string& text) {
  static const std::regex option("--[a-z][a-z0-9-]*");
  std::set<std::string> found;
  for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i) {
    found.insert(i->str());
  }
  return found;
}

// The codes of the "Exit status:" list of --help, each at the start of its
// line.
std::vector<std::string> ExitCodes(const std::string& help) {
  std::vector<std::string> codes;
  const size_t at = help.find("\nExit status:\n");
  if (at == std::string::npos) return codes;
  std::istringstream lines(help.substr(at + 14));
  static const std::regex row("  ([0-9]+|other) .*");
  std::smatch m;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (std::regex_match(line, m, row)) codes.push_back(m[1]);
  }
  return codes;
}

// The text of one section of the rendered page: from its heading to the
// next one.
std::string Section(const std::string& page, const std::string& heading) {
  const size_t at = page.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  const size_t from = at + heading.size() + 2;
  static const std::regex next("\n[A-Z][A-Z ]*\n");
  std::smatch m;
  const std::string rest = page.substr(from);
  return std::regex_search(rest, m, next) ? rest.substr(0, m.position(0)) : rest;
}

TEST(ManPages, EachHasItsSectionsAndNamesEveryOptionAndExitCodeOfHelp) {
  const std::vector<Page> pages = Pages();
  ASSERT_FALSE(pages.empty());
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    support::ChildOptions o;
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "PICSHOW_HELP_FORMAT"};
    const support::Outcome help = support::Run({page.program, "--help"}, o, 60);
    ASSERT_EQ(help.exit_code, 0) << help.err;
    const std::set<std::string> options = Options(help.out);
    ASSERT_TRUE(options.count("--help")) << help.out;
    const std::vector<std::string> codes = ExitCodes(help.out);
    ASSERT_FALSE(codes.empty()) << "no exit codes in\n" << help.out;
    EXPECT_EQ(codes[0], "0") << help.out;

    // Plain ASCII, lines wide enough and no hyphenation, so that an option
    // shows as the program writes it; groff's warnings on standard error.
    o.set_env = {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat", "PAGER=cat"};
    const std::string file =
        std::string(PICSHOW_MAN_DIR) + "/" + page.name + "." + page.section + ".gz";
    const support::Outcome man =
        support::Run({"man", "--nh", "--nj", "--warnings", "-l", file}, o, 60);
    ASSERT_EQ(man.exit_code, 0) << man.err;
    EXPECT_EQ(man.err, "");
    const std::string& text = man.out;

    size_t last = 0;
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                "FILES", "EXAMPLES", "SEE ALSO"}) {
      const size_t at = text.find(std::string("\n") + heading + "\n");
      EXPECT_NE(at, std::string::npos) << heading << " missing in\n" << text;
      if (at == std::string::npos) continue;
      EXPECT_GT(at, last) << heading << " out of order";
      last = at;
    }
    EXPECT_EQ(Section(text, "NAME").rfind("       " + page.name + " - ", 0), 0u)
        << Section(text, "NAME");
    EXPECT_EQ(Section(text, "SYNOPSIS").rfind("       " + page.name + " ", 0), 0u)
        << Section(text, "SYNOPSIS");
    const std::set<std::string> described = Options(Section(text, "OPTIONS"));
    for (const std::string& option : options) {
      EXPECT_TRUE(described.count(option)) << option << " missing in OPTIONS of\n" << text;
    }
    const std::string exit_status = Section(text, "EXIT STATUS");
    for (const std::string& code : codes) {
      EXPECT_TRUE(std::regex_search(exit_status, std::regex("(^|\n)       " + code + " ")))
          << code << " missing in\n" << exit_status;
    }
    // Every program reads or writes a pics.d but the screensaver, which
    // names the sample it falls back on.
    const std::string named = page.name == "picshow-saver" ? "sample.pcx" : "pics.d";
    EXPECT_NE(Section(text, "FILES").find(named), std::string::npos) << text;
    EXPECT_NE(Section(text, "EXAMPLES").find("       " + page.name + " "), std::string::npos)
        << text;
    const std::string see_also = Section(text, "SEE ALSO");
    for (const Page& other : pages) {
      const std::string reference = other.name + "(" + other.section + ")";
      EXPECT_EQ(see_also.find(reference) != std::string::npos, other.name != page.name)
          << reference << " in\n" << see_also;
    }
  }
}

// picshow shows a picture of any format that it reads: its NAME line says
// so, and names no one kind of file.
TEST(ManPages, PicshowsNameLineSaysItShowsAnyPicture) {
  for (const Page& page : Pages()) {
    if (page.name != "picshow") continue;
    const std::string file = std::string(PICSHOW_MAN_DIR) + "/picshow." + page.section + ".gz";
    support::ChildOptions o;
    o.set_env = {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat", "PAGER=cat"};
    const support::Outcome man = support::Run({"man", "--nh", "--nj", "-l", file}, o, 60);
    ASSERT_EQ(man.exit_code, 0) << man.err;
    const std::string name = Section(man.out, "NAME");
    EXPECT_NE(name.find("picture"), std::string::npos) << name;
    for (const char* narrow : {"PCX", "320x200", "256-colour"}) {
      EXPECT_EQ(name.find(narrow), std::string::npos) << name;
    }
    return;
  }
  GTEST_SKIP() << "no picshow in this build (no SDL2)";
}

}  // namespace
