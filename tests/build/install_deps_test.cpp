// tools/install-deps.sh for a user who is not root and has no sudo, as on a
// Debian installed with a root password: it names what is missing and the
// command for root, and fails; with nothing missing it needs neither. The
// script runs as it is, on a copy beside package groups of the test's own,
// against this machine's real dpkg, with sudo left off the PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoPermissionExit = 77;  // sysexits.h's EX_NOPERM

class InstallDepsWithoutSudo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/dpkg-query")) GTEST_SKIP() << "no dpkg-query: not a Debian machine";
    if (geteuid() == 0 && !fs::exists("/usr/sbin/runuser")) {
      GTEST_SKIP() << "root without runuser: no way to run the script unprivileged";
    }
    // Readable by whoever runs the script.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::create_directories(dir_.File("tools/packages"));
    fs::copy_file(PICSHOW_INSTALL_DEPS, dir_.File("tools/install-deps.sh"));
    // The PATH: every program of /usr/bin but sudo.
    fs::create_directories(dir_.File("bin"));
    for (const fs::directory_entry& e : fs::directory_iterator("/usr/bin")) {
      if (e.path().filename() != "sudo") {
        fs::create_symlink(e.path(), dir_.File("bin") + "/" + e.path().filename().string());
      }
    }
  }

  void Group(const std::string& name, const std::string& packages) {
    std::ofstream(dir_.File("tools/packages/" + name + ".txt")) << packages;
  }

  // The script on groups, as an unprivileged user: nobody when the test is
  // root, the test's own user otherwise.
  support::Outcome InstallDeps(const std::vector<std::string>& groups) {
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    argv.insert(argv.end(), {"/usr/bin/env", "-i", "PATH=" + dir_.File("bin"), "HOME=/",
                             "/usr/bin/bash", dir_.File("tools/install-deps.sh")});
    argv.insert(argv.end(), groups.begin(), groups.end());
    return support::Run(argv, {}, 60);
  }

  support::TempDir dir_;
};

TEST_F(InstallDepsWithoutSudo, NamesTheMissingPackagesAndTheCommandForRootAndFails) {
  Group("one", "# a group\nbash\npicshow-test-no-such-package\n");
  Group("two", "coreutils\npicshow-test-no-such-package\npicshow-test-absent-too\n");
  const support::Outcome r = InstallDeps({"one", "two"});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, kNoPermissionExit) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "install-deps.sh: missing Debian packages: picshow-test-absent-too "
            "picshow-test-no-such-package\n"
            "install-deps.sh: as root, run: su -c 'apt-get install --no-install-recommends "
            "picshow-test-absent-too picshow-test-no-such-package'\n");
}

TEST_F(InstallDepsWithoutSudo, NeedsNeitherWhenEverythingIsInstalled) {
  Group("here", "# installed on every Debian\nbash\ncoreutils\ndpkg\n");
  const support::Outcome r = InstallDeps({"here"});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");
}

}  // namespace
