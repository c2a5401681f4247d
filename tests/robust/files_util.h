// What the robustness tests share: a private temporary directory, the
// bytes and times of a file, and the program's texts.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace robust {

using support::ReadBytes;
using support::TempDir;

// What a write to the file would change: its bytes, its modification time,
// and its status-change time, which no program can set back.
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

// The messages of the load results, as the program prints them.
inline constexpr char kLinePrefix[] = "picshow: pics.d: ";
std::string LoadFailureLine(int result);

// True when text is exactly one run-time-error report for code:
// "Runtime error NNN at SSSS:OOOO." and CR LF.
bool IsRunErrorReport(const std::string& text, int code);

}  // namespace robust
