/*
 * Takes snapshots of a file's bytes and times for comparison, and sets a file's times or size; a
 * failing system call throws.
 */
#include "support/file_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace support {

FileState StateOf(const std::string& path) {
  FileState s;
  s.bytes = ReadBytes(path);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

bool operator==(const FileState& a, const FileState& b) {
  auto same = [](const timespec& x, const timespec& y) {
    return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
  };
  return a.bytes == b.bytes && same(a.mtime, b.mtime) && same(a.ctime, b.ctime);
}

void SetOldTimes(const std::string& path) {
  // Access time, then modification time. The call itself moves the status-change time to now, so
  // take a StateOf for comparison after it.
  const struct timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("utimensat " + path);
  }
}

void ResizeInPlace(const std::string& path, off_t size) {
  // Bytes added by growing read as zero.
  if (truncate(path.c_str(), size) != 0) throw std::runtime_error("truncate " + path);
}

}  // namespace support
