// Files that the host programs write, whole or not at all: the bytes go to
// a hidden temporary file in the target's directory, which is renamed over
// the target only once it is complete, and, when it replaces a file, on
// disk. Until then the target is its old self (or absent), and a failure
// or a signal removes the temporary file. Only SIGKILL, which nothing can
// catch, may leave a temporary file behind, and never a changed target. A
// crash of the machine never loses an old file; a new one may then be
// missing or short.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// Why path may not be a target, or empty when it may be: it exists and is
// a directory, or is not a regular file (a device, a FIFO, a socket, or a
// symbolic link to one of them, such as /dev/null); or it is a name of an
// open descriptor (/proc/self/fd/1, /dev/fd/1, /dev/stdout), whatever the
// descriptor holds. Writing there would replace the node or the link with
// a regular file, or hang, or write into another program's stream. Where
// /proc is not mounted, those names cannot be told from other links that
// lead nowhere: every such link is refused.
std::string OutputRefusal(const std::string& path);

// True when path reaches the file of that device and inode, through any
// links; false when it does not exist.
bool NamesFile(const std::string& path, dev_t device, ino_t inode);

class OutputFile {
 public:
  OutputFile() = default;
  // Abandons a file that was begun and not committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Refuses a target that OutputRefusal refuses, then creates the
  // temporary file ".PROGRAM.XXXXXX" beside path. From now until Commit or
  // Abandon, a terminating signal removes it and then ends the program by
  // the same signal (a signal that the program was started with ignored
  // stays ignored). The temporary file has the owner, group and permission
  // bits of the regular file it is to replace, or those that the umask
  // gives a new file (a symbolic link too, which the rename replaces); a
  // file whose owner or group the process may not give it is refused.
  // Throws a host::FileError (kCannotCreateExit, path and the reason) when
  // the file cannot be begun.
  void Begin(const std::string& path, const char* program);
  bool begun() const { return stream_ != nullptr; }

  // Buffered writes at the end, and overwrites of bytes already written
  // (a header whose sizes are known only at the end). A failure is kept
  // and reported by Commit; later writes do nothing.
  bool Append(const void* data, size_t size);
  bool Overwrite(uint64_t offset, const void* data, size_t size);
  // For formatted writes; a failure of those shows in Commit too.
  std::FILE* stream() { return stream_; }
  // Why a write has failed, or empty.
  std::string failure() const;

  // Flushes the file (to disk when it replaces a regular file) and renames
  // it over the target. Throws a host::FileError, as Begin does, when
  // anything failed; the target is then left as it was and the temporary
  // file is removed.
  void Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

 private:
  bool Failed(int error);

  std::string path_;
  std::FILE* stream_ = nullptr;
  int slot_ = -1;  // in the list of files that a signal removes
  int error_ = 0;  // the first failure's errno
};

// The whole of bytes as path: Begin, Append and Commit, and their
// host::FileError.
void WriteWholeFile(const std::string& path, const char* program,
                    const std::vector<uint8_t>& bytes);

}  // namespace host
