// The Debian package as a user has it: installed on this machine by apt,
// each program run from the PATH, by root and by nobody, an ordinary user
// who owns none of its files, and purged again without a trace.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

using Args = std::vector<std::string>;

constexpr const char* kPrograms[] = {"picshow", "picshow-record", "picshow-convert",
                                     "picshow-sample"};
// This has to stay above the 600 seconds that apt itself may wait for the lock, so that 300
// seconds are left for the work after the longest wait.
constexpr double kAptSeconds = 900;  // another apt may hold the lock for a while

support::Outcome RunQuietly(const Args& argv, const std::string& directory = "",
                     std::vector<std::string> env = {}, double seconds = 60) {
  support::ChildOptions o;
  o.directory = directory;
  o.set_env = std::move(env);
  o.set_env.push_back("DEBIAN_FRONTEND=noninteractive");
  // With these gone, a program under test cannot open a window on the desktop of whoever runs the
  // test. The window step further down passes its own display to its child instead.
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return support::Run(argv, o, seconds);
}

// The exit code is not looked at: for a package dpkg does not know, dpkg-query fails and prints
// nothing on stdout, which gives "". A package removed but not purged can still report a status
// such as "deinstall ok config-files", so "" is the stricter answer.
std::string DpkgStatus() {
  return RunQuietly({"dpkg-query", "-W", "-f=${Status}", "picshow"}).out;
}

bool Exists(const std::string& path) {
  // lstat does not follow links, so a link whose target is gone still counts as present.
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The regular files and links of the package, as absolute paths.
std::vector<std::string> PackageFiles(const std::string& deb) {
  const support::Outcome r = RunQuietly({"dpkg-deb", "--contents", deb});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> files;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Folders are left out because shared ones such as /usr/bin exist before the install and after
    // the purge.
    if (line.empty() || line[0] == 'd') continue;
    const size_t at = line.find(" ./");
    if (at == std::string::npos) continue;
    // Skipping two characters drops the space and the dot: " ./usr/bin/picshow" becomes
    // "/usr/bin/picshow".
    std::string path = line.substr(at + 2);
    // A link is listed as "path -> target"; what counts here is the link's own path.
    const size_t arrow = path.find(" -> ");
    if (arrow != std::string::npos) path.resize(arrow);
    files.push_back(path);
  }
  return files;
}

// The package is the machine's, not the build's: two builds' tests beside
// each other (two clones, two users) would install and purge the same
// package under each other, which ctest's RESOURCE_LOCK does not see across
// its runs. This lock is held for the whole test, by whichever build; in
// /run/lock, or in /tmp where a chroot has no /run/lock.
const char* LockPath() {
  struct stat st {};
  return stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) ? "/run/lock/picshow-package-test"
                                                            : "/tmp/picshow-package-test.lock";
}

class MachineLock {
 public:
  MachineLock() : fd_(open(LockPath(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~MachineLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Purges the package whatever way the test ends.
struct Purge {
  // As a destructor this also runs when a failed ASSERT returns from the test early. The result is
  // dropped, so a purge that fails shows up in the checks after the block.
  ~Purge() {
    RunQuietly({"apt-get", "purge", "-y", "-o", "DPkg::Lock::Timeout=600", "picshow"}, "", {},
        kAptSeconds);
  }
};

// The programs of the installed package as user runs them (a command that
// runs the rest as that user; empty for this process's own), in a
// directory of the user's own without a pics.d: picshow-record and
// picshow-convert on the installed sample, picshow's hint, and picshow
// --sample in a window on a private X server, ended by a key.
void RunAsUser(const Args& user) {
  const std::string sample = PICSHOW_INSTALLED_SAMPLE;
  support::TempDir dir;
  // The user's own directory: the user writes the files there.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const auto as_user = [&user](Args argv) {
    argv.insert(argv.begin(), user.begin(), user.end());
    return argv;
  };
  const std::vector<std::string> home = {"HOME=" + dir.path()};
  const support::Outcome show =
      RunQuietly(as_user({"picshow-record", "--dac", "dac.bin", sample}), dir.path(), home);
  EXPECT_EQ(show.exit_code, 0) << show.err;
  const size_t dac = support::ReadBytes(dir.File("dac.bin")).size();
  EXPECT_GT(dac, 0u);
  EXPECT_EQ(dac % 768, 0u);
  const support::Outcome convert =
      RunQuietly(as_user({"picshow-convert", sample, "mine.pcx"}), dir.path(), home);
  EXPECT_EQ(convert.exit_code, 0) << convert.err;
  const support::Outcome converted =
      RunQuietly(as_user({"picshow-record", "mine.pcx"}), dir.path(), home);
  EXPECT_EQ(converted.exit_code, 0) << converted.err;

  // There, picshow alone fails to load, and its hint offers the installed
  // sample by the command that the window below runs as printed.
  const support::Outcome hint = RunQuietly(as_user({"picshow"}), dir.path(), home);
  EXPECT_EQ(hint.exit_code, 1) << hint.err;
  EXPECT_NE(hint.err.find("; picshow --sample shows the sample picture, "), std::string::npos)
      << hint.err;

  // picshow --sample in a window, from a directory with no pics.d.
  support::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error();
  desktop_test::Child window(
      as_user({"picshow", "--sample"}), dir.path(),
      {{"DISPLAY", x.display()}, {"SDL_VIDEODRIVER", std::nullopt}, {"HOME", dir.path()}},
      dir.File("out.txt"), dir.File("err.txt"));
  const unsigned long id = desktop_test::FindShowWindow(x.display(), 15);
  ASSERT_NE(id, 0u) << support::ReadBytes(dir.File("err.txt")).size() << " bytes on stderr";
  ASSERT_EQ(desktop_test::RunTool({"xdotool", "windowfocus", "--sync", std::to_string(id)},
                                  x.display(), 10),
            0);
  ASSERT_EQ(desktop_test::RunTool({"xdotool", "key", "space"}, x.display(), 10), 0);
  ASSERT_TRUE(window.Wait(10));
  EXPECT_EQ(window.exit_code(), 0);
}

TEST(Package, InstallsRunsFromThePathAndPurgesWithoutATrace) {
  if (geteuid() != 0) GTEST_SKIP() << "installing a package on the machine needs root";
  const MachineLock lock;
  ASSERT_TRUE(lock.held()) << "no lock " << LockPath() << ": " << std::strerror(errno);
  const std::string deb = PICSHOW_PACKAGE_FILE;
  ASSERT_TRUE(Exists(deb)) << deb << " is missing: make package builds it";
  ASSERT_NE(DpkgStatus(), "install ok installed")
      << "picshow is installed on this machine already; the test does not replace it";
  const std::vector<std::string> files = PackageFiles(deb);
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) ASSERT_FALSE(Exists(f)) << f << " is there already";

  {
    Purge purge;
    const support::Outcome install =
        RunQuietly({"apt-get", "install", "-y", "--no-install-recommends", "-o",
             "DPkg::Lock::Timeout=600", deb},
            "", {}, kAptSeconds);
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    ASSERT_EQ(DpkgStatus(), "install ok installed");

    for (const char* program : kPrograms) {
      SCOPED_TRACE(program);
      const support::Outcome where = RunQuietly({"sh", "-c", std::string("command -v ") + program});
      EXPECT_EQ(where.out, std::string("/usr/bin/") + program + "\n");
      const support::Outcome version = RunQuietly({program, "--version"});
      EXPECT_EQ(version.exit_code, 0) << version.err;
      EXPECT_EQ(version.out, std::string(program) + " " + PICSHOW_VERSION + "\n");
      const support::Outcome man = RunQuietly({"man", program}, "", {"LC_ALL=C", "MANPAGER=cat"});
      EXPECT_EQ(man.exit_code, 0) << man.err;
      EXPECT_NE(man.out.find(std::string(program) + " - "), std::string::npos) << man.out;
    }

    // The screensaver hack where XScreenSaver looks for hacks, with its
    // settings and its page.
    const std::string hack = "/usr/libexec/xscreensaver/picshow-saver";
    const support::Outcome saver = RunQuietly({hack, "--version"});
    EXPECT_EQ(saver.exit_code, 0) << saver.err;
    EXPECT_EQ(saver.out, std::string("picshow-saver ") + PICSHOW_VERSION + "\n");
    EXPECT_TRUE(Exists("/usr/share/xscreensaver/config/picshow.xml"));
    EXPECT_EQ(RunQuietly({"man", "picshow-saver"}, "", {"LC_ALL=C", "MANPAGER=cat"}).exit_code, 0);

    // The installed sample is the build's, and the programs find it.
    EXPECT_EQ(support::ReadBytes(PICSHOW_INSTALLED_SAMPLE),
              support::ReadBytes(PICSHOW_BUILD_SAMPLE));
    {
      SCOPED_TRACE("root");
      RunAsUser({});
    }
    SCOPED_TRACE("nobody");
    if (system("setpriv --version > /dev/null 2>&1") != 0) {
      ADD_FAILURE() << "no setpriv to run the programs as nobody (util-linux)";
    } else {
      RunAsUser({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    }
  }

  EXPECT_EQ(DpkgStatus(), "") << "dpkg still knows picshow";
  for (const std::string& f : files) EXPECT_FALSE(Exists(f)) << f << " is left";
}

}  // namespace
