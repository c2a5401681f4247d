#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "decode/decode.h"

namespace decode {
namespace {

// Larger than any picture that a camera writes; a file beyond it is not
// read at all.
constexpr off_t kLargestInput = off_t{512} << 20;

[[noreturn]] void Fail(int code, const std::string& file, const std::string& reason) {
  throw FileError{code, file, reason};
}

// Reads at most most bytes of the regular file at path; a file larger than
// limit is refused before any byte is read.
Input ReadStart(const std::string& path, size_t most, off_t limit) {
  // O_NONBLOCK: a FIFO in place of the picture must not hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(host::kNoInputExit, path, std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = S_ISDIR(st.st_mode);
    close(fd);
    Fail(host::kNoInputExit, path, directory ? "is a directory" : "not a regular file");
  }
  if (st.st_size > limit) {
    close(fd);
    Fail(host::kDataExit, path, "too large for a picture");
  }
  Input in;
  in.device = st.st_dev;
  in.inode = st.st_ino;
  in.size = static_cast<uint64_t>(st.st_size);
  in.bytes.resize(std::min(static_cast<size_t>(st.st_size), most));
  size_t done = 0;
  while (done < in.bytes.size()) {
    const ssize_t n = read(fd, in.bytes.data() + done, in.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string reason = std::strerror(errno);
      close(fd);
      Fail(host::kNoInputExit, path, reason);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  in.bytes.resize(done);
  close(fd);
  return in;
}

}  // namespace

Input ReadInput(const std::string& path) {
  return ReadStart(path, static_cast<size_t>(kLargestInput), kLargestInput);
}

Input ReadInputStart(const std::string& path, size_t most) {
  return ReadStart(path, most, std::numeric_limits<off_t>::max());
}

}  // namespace decode
