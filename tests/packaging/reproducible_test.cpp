// The .deb of make package is the same, byte for byte, when it is made again
// from the same commit: configured again (the change log's date), packed
// again at a later second, in another time zone and under another umask.
// And what it says of itself says that it shows a picture of one's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

support::Outcome RunQuietly(const std::vector<std::string>& argv,
                            std::vector<std::string> env = {}) {
  support::ChildOptions o;
  o.set_env = std::move(env);
  o.own_group = true;
  return support::Run(argv, o, 600);
}

// The umask of the test's own process for the length of a scope, which
// the children it starts inherit.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(Package, IsTheSameWhenMadeAgain) {
  const std::string deb = PICSHOW_PACKAGE_FILE;
  const std::vector<uint8_t> first = support::ReadBytes(deb);
  ASSERT_FALSE(first.empty()) << deb << " is missing: make package builds it";

  // A date of the build would change with the second: the second pack
  // starts in a later one.
  const std::time_t started = std::time(nullptr);
  const support::Outcome configure =
      RunQuietly({"cmake", "-S", PICSHOW_SOURCE_DIR, "-B", PICSHOW_PACKAGE_BUILD});
  ASSERT_EQ(configure.exit_code, 0) << configure.out << configure.err;
  while (std::time(nullptr) == started) usleep(20'000);

  support::TempDir out;
  support::Outcome pack;
  {
    Umask strict(077);
    pack = RunQuietly({PICSHOW_SOURCE_DIR "/packaging/deb.sh", PICSHOW_PACKAGE_BUILD, out.path()},
                      {"TZ=Pacific/Chatham", "LC_ALL=C"});
  }
  ASSERT_EQ(pack.exit_code, 0) << pack.out << pack.err;
  const std::string again = out.File(deb.substr(deb.rfind('/') + 1));
  EXPECT_TRUE(support::ReadBytes(again) == first)
      << deb << " and " << again << " differ (diffoscope tells where)";
}

// The package's description, as apt shows it: a picture of one's own, not
// one kind of file.
TEST(Package, DescriptionSaysItShowsAnyPicture) {
  const support::Outcome r =
      RunQuietly({"dpkg-deb", "--field", PICSHOW_PACKAGE_FILE, "Description"});
  ASSERT_EQ(r.exit_code, 0) << r.err << PICSHOW_PACKAGE_FILE << ": make package builds it";
  EXPECT_NE(r.out.find("picture of your own"), std::string::npos) << r.out;
  for (const char* narrow : {"PCX", "320x200"}) {
    EXPECT_EQ(r.out.find(narrow), std::string::npos) << r.out;
  }
}

}  // namespace
