#include "host/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/file_error.h"
#include "host/path_name.h"
#include "host/shown_name.h"

namespace host {
namespace {

// The temporary files that a signal removes. A program writes a few files
// at once (picshow-record its four dumps), so a small fixed table does; the
// handler reads it without a lock, so a slot's path is complete before its
// flag says so, and the flag goes down only after the file is renamed or
// removed.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;  // PATH_MAX: longer paths cannot be opened
struct Slot {
  std::atomic<bool> pending{false};
  bool taken = false;  // under table_lock
  char path[kPathBytes];
};
Slot slots[kSlots];
std::mutex table_lock;
int slots_taken = 0;  // under table_lock

// Every signal whose default action ends the program and that a handler can
// catch: the ones that users and the system send (interrupt, hang-up,
// terminate, quit, the user and timer signals, the real-time ones), the
// limits (SIGXCPU, SIGXFSZ), SIGPIPE from a closed standard output, and the
// program's own faults and aborts, whose handler is restored before the
// signal is raised again, so that a core dump or a sanitizer's report still
// follows.
constexpr int kFixedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
struct sigaction old_actions[NSIG];
bool caught[NSIG];  // a handler of ours is installed; under table_lock

// Runs in a signal handler: only async-signal-safe calls.
void RemovePendingAndDie(int sig) {
  const int saved = errno;
  for (Slot& s : slots) {
    if (s.pending.load()) unlink(s.path);
  }
  sigaction(sig, &old_actions[sig], nullptr);
  raise(sig);
  errno = saved;
}

void Catch(int sig) {
  sigaction(sig, nullptr, &old_actions[sig]);
  // nohup's SIGHUP, or a shell's trap '' SIG, stays ignored.
  if (old_actions[sig].sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = RemovePendingAndDie;
  sigemptyset(&sa.sa_mask);
  if (sigaction(sig, &sa, nullptr) == 0) caught[sig] = true;
}

template <typename F>
void ForEachSignal(F f) {
  for (int sig : kFixedSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// The handlers are in place while any temporary file exists, and the
// program's own dispositions otherwise.
int TakeSlot(const std::string& path) {
  std::lock_guard<std::mutex> lock(table_lock);
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].taken) continue;
    slots[i].taken = true;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    if (slots_taken++ == 0) ForEachSignal(Catch);
    return i;
  }
  return -1;
}

void ReleaseSlot(int i) {
  std::lock_guard<std::mutex> lock(table_lock);
  slots[i].pending.store(false);
  slots[i].taken = false;
  if (--slots_taken > 0) return;
  ForEachSignal([](int sig) {
    if (caught[sig]) sigaction(sig, &old_actions[sig], nullptr);
    caught[sig] = false;
  });
}

// What a new file gets under the user's umask; mkstemp makes it 0600.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The name of a user or a group for a line, or its number where the
// system has no name for it.
std::string UserName(uid_t uid) {
  const passwd* pw = getpwuid(uid);
  return pw != nullptr ? pw->pw_name : "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* gr = getgrgid(gid);
  return gr != nullptr ? gr->gr_name : "gid " + std::to_string(gid);
}

// Gives the temporary file fd what the file it is to replace at path has:
// its owner, its group and its permissions, so that the rename changes who
// may read it in no way. A new file gets what the umask gives it. Only the
// permission bits are kept: the kernel drops set-user-ID and set-group-ID
// from a file that is written too, and a picture runs nothing. Where the
// process may not give the file the old owner or group (a user who is not
// root, replacing a file of another user in a directory they may write),
// the rename would hand the name to a file of theirs: refused, with why,
// and the old file is left as it is. A symbolic link is what the rename
// replaces, not the file it leads to, whose owner the new file must not
// get: it is replaced as a new file is made. Empty when all went well.
std::string TakeOwnerAndMode(int fd, const std::string& path) {
  struct stat old;
  if (lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    return fchmod(fd, NewFileMode()) == 0 ? "" : std::strerror(errno);
  }
  struct stat made;
  if (fstat(fd, &made) != 0) return std::strerror(errno);
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return std::strerror(errno);
    if (made.st_uid != old.st_uid) {
      return "is owned by " + UserName(old.st_uid) +
             ", and the new file in its place would be yours; it is left as it was";
    }
    return "belongs to the group " + GroupName(old.st_gid) +
           ", which you may not give the new file in its place; it is left as it was";
  }
  return fchmod(fd, old.st_mode & 0777) == 0 ? "" : std::strerror(errno);
}

// Why the temporary file could not be made beside path, by errno.
std::string NoTemporary(const std::string& path, int error) {
  if (error != EACCES && error != EPERM) return std::strerror(error);
  const std::string dir = ShownName(DirectoryOf(path));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return "cannot be made: the directory " + dir + " is not writable";
  }
  return "cannot be replaced whole: the directory " + dir +
         " is not writable, and the new file is made there before it takes the old one's "
         "place; it is left as it was";
}

// A directory of the kernel's names for a process's open descriptors:
// /proc/PID/fd or /proc/PID/task/TID/fd, which /proc/self, /dev/fd and
// /dev/stdout lead to.
bool IsDescriptorDirectory(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string dir = resolved;
  std::free(resolved);
  if (dir.rfind("/proc/", 0) != 0 || dir.size() < 9) return false;
  return dir.compare(dir.size() - 3, 3, "/fd") == 0;
}

// Whether /proc is the kernel's process file system, where the names of
// descriptors lead; a chroot or a small container may have none there.
bool ProcIsMounted() {
  struct statfs fs;
  return statfs("/proc", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

enum class Named { kFile, kDescriptor, kUnknown };

// kDescriptor when path, or a symbolic link on the way from it, is such a
// name: the rename would replace that link (as root, /dev/stdout itself),
// never the file behind the descriptor. Without /proc every such name is a
// link that leads nowhere, as other dangling links do: kUnknown for those.
Named WhatPathNames(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    if (IsDescriptorDirectory(DirectoryOf(path))) return Named::kDescriptor;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      return hop > 0 && !ProcIsMounted() ? Named::kUnknown : Named::kFile;
    }
    if (!S_ISLNK(st.st_mode)) return Named::kFile;
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return Named::kFile;
    target.resize(static_cast<size_t>(n));
    path = target[0] == '/' ? target : DirectoryOf(path) + "/" + target;
  }
  return Named::kFile;
}

// The error of a file that cannot be begun or put in place.
[[noreturn]] void Unwritten(const std::string& path, std::string reason) {
  throw FileError{kCannotCreateExit, path, std::move(reason)};
}

}  // namespace

std::string OutputRefusal(const std::string& path) {
  switch (WhatPathNames(path)) {
    case Named::kDescriptor:
      return "is not a regular file but the name of an open descriptor, as /dev/stdout is";
    case Named::kUnknown:
      return "cannot be checked: it is a link that leads nowhere, and without /proc mounted "
             "that may be the name of an open descriptor, as /dev/stdout is";
    case Named::kFile:
      break;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file (a device, a FIFO or a socket)";
  return "";
}

bool NamesFile(const std::string& path, dev_t device, ino_t inode) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Begin(const std::string& path, const char* program) {
  Abandon();
  std::string reason = OutputRefusal(path);
  if (!reason.empty()) Unwritten(path, reason);
  std::string temp = DirectoryOf(path) + "/." + program + ".XXXXXX";
  if (temp.size() >= kPathBytes) Unwritten(path, std::strerror(ENAMETOOLONG));
  const int slot = TakeSlot(temp);
  if (slot < 0) Unwritten(path, "too many files being written at once");
  // mkstemp fills in the name in place and may meet names of other
  // programs' files on the way, which a signal must not remove: the slot
  // counts only once the file is ours, and signals wait until then.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  slots[slot].pending.store(false);
  const int fd = mkstemp(slots[slot].path);
  const int made = errno;
  if (fd >= 0) slots[slot].pending.store(true);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    ReleaseSlot(slot);
    Unwritten(path, NoTemporary(path, made));
  }
  reason = TakeOwnerAndMode(fd, path);
  std::FILE* stream = reason.empty() ? fdopen(fd, "wb") : nullptr;
  if (stream == nullptr) {
    if (reason.empty()) reason = std::strerror(errno);
    close(fd);
    unlink(slots[slot].path);
    ReleaseSlot(slot);
    Unwritten(path, reason);
  }
  path_ = path;
  stream_ = stream;
  slot_ = slot;
  error_ = 0;
}

bool OutputFile::Failed(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

std::string OutputFile::failure() const { return error_ != 0 ? std::strerror(error_) : ""; }

bool OutputFile::Append(const void* data, size_t size) {
  if (stream_ == nullptr || error_ != 0) return false;
  errno = 0;
  if (size > 0 && std::fwrite(data, 1, size, stream_) != size) return Failed(errno);
  return true;
}

bool OutputFile::Overwrite(uint64_t offset, const void* data, size_t size) {
  if (stream_ == nullptr || error_ != 0) return false;
  errno = 0;
  if (fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, stream_) != size || fseeko(stream_, 0, SEEK_END) != 0) {
    return Failed(errno);
  }
  return true;
}

void OutputFile::Commit() {
  if (stream_ == nullptr) Unwritten(path_, "no file was begun");
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) Failed(errno);
  // A rename over an old file must not leave, after a crash of the
  // machine, the new name on data that never reached the disk: the old
  // file would be lost. fdatasync first (the data and its size; the times
  // need not be). A new file, or a link, replaces nothing of the user's:
  // it is not waited for, since a sync may wait on every other writer's
  // traffic on the same file system.
  struct stat old {};
  const bool replaces_a_file = lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (error_ == 0 && replaces_a_file && fdatasync(fileno(stream_)) != 0) Failed(errno);
  // A file system may report a write's failure only at the close.
  if (std::fclose(stream_) != 0) Failed(errno);
  stream_ = nullptr;
  if (error_ == 0 && rename(slots[slot_].path, path_.c_str()) != 0) Failed(errno);
  if (error_ != 0) {
    Abandon();
    Unwritten(path_, std::strerror(error_));
  }
  ReleaseSlot(slot_);
  slot_ = -1;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (slot_ < 0) return;
  unlink(slots[slot_].path);
  ReleaseSlot(slot_);
  slot_ = -1;
}

void WriteWholeFile(const std::string& path, const char* program,
                    const std::vector<uint8_t>& bytes) {
  OutputFile file;
  file.Begin(path, program);
  file.Append(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace host
