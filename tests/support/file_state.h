// What a write to a file would change, for tests that must show that a file
// was left alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// A file's bytes, its modification time, and its status-change time, which
// no program can set back.
struct FileState {
  std::vector<uint8_t> bytes;
  struct timespec mtime {};
  struct timespec ctime {};
};
FileState StateOf(const std::string& path);
bool operator==(const FileState& a, const FileState& b);

// Sets both times of path to a moment well in the past, so that any write
// shows as a different modification time.
void SetOldTimes(const std::string& path);

// Shrinks or grows the file in place, as another program writing it would.
void ResizeInPlace(const std::string& path, off_t size);

}  // namespace support
