/*
 * Puts a finished block of bytes on disk so that the target name never shows a partial file, and
 * refuses a target that is the input itself. WriteOutput fills a temporary file beside the target
 * and renames it into place, while TempGuard removes that file when an exception or a handled
 * signal cuts the work short. Guard and signal handler share the path through pending_temp.
 * WriteOutput does not look at the input, so RefuseSameFile has to be called before it.
 */
#include "convert/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "convert/options.h"

namespace convert {
namespace {

[[noreturn]] void Fail(int code, const std::string& file, const std::string& reason) {
  throw FileError{code, file, reason};
}

std::string SystemReason() { return std::strerror(errno); }

// The temporary file's name, for the signal handler to remove.
char pending_temp[4096];

// Runs in a signal handler: only async-signal-safe calls.
void RemovePendingAndDie(int sig) {
  if (pending_temp[0] != '\0') unlink(pending_temp);
  // With the default action back in place, the raised signal ends the process as that signal
  // would, so the parent sees the true cause of death.
  signal(sig, SIG_DFL);
  raise(sig);
}

class TempGuard {
 public:
  explicit TempGuard(const std::string& path) : path_(path) {
    if (path.size() < sizeof pending_temp) {
      std::memcpy(pending_temp, path.c_str(), path.size() + 1);
    }
    // A signal that the program was started with ignored (nohup's SIGHUP, a
    // shell's trap '') stays ignored.
    for (int i = 0; i < kCount; ++i) {
      sigaction(kSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = RemovePendingAndDie;
      sigemptyset(&sa.sa_mask);
      sigaction(kSignals[i], &sa, nullptr);
    }
  }
  ~TempGuard() {
    // Fail throws, so each failure after the guard exists passes through here.
    if (!kept_) unlink(path_.c_str());
    pending_temp[0] = '\0';
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  // SIGXFSZ: a write past the file-size limit ends the program unless the
  // signal is ignored.
  static constexpr int kCount = 5;
  static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
  std::string path_;
  struct sigaction old_[kCount];
  bool kept_ = false;
};

std::string DirectoryOf(const std::string& path) {
  // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is tried again; a short one moves done forward and the loop sends the
    // rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, and SystemReason needs one to report.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void RefuseSameFile(const decode::Input& input, const std::string& output) {
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && st.st_dev == input.device && st.st_ino == input.inode) {
    Fail(kCannotCreateExit, output, "is the input file; the input is never overwritten");
  }
}

void WriteOutput(const std::string& output, const std::vector<uint8_t>& bytes) {
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(kCannotCreateExit, output, "is a directory");
  }
  // The same directory means the same file system, which rename requires.
  std::string temp = DirectoryOf(output) + "/.picshow-convert.XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) Fail(kCannotCreateExit, output, SystemReason());
  TempGuard guard(temp);
  // What a new file gets under the user's umask: mkstemp makes it 0600.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives the
  // file mode 0644.
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  // Taken before close, which may overwrite errno.
  std::string reason = ok ? "" : SystemReason();
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = SystemReason();
  }
  if (ok && rename(temp.c_str(), output.c_str()) != 0) {
    ok = false;
    reason = SystemReason();
  }
  if (!ok) Fail(kCannotCreateExit, output, reason);
  guard.Keep();
}

}  // namespace convert
