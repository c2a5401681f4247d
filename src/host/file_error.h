// A host program's failure on one file, and the exit codes of sysexits.h
// that such failures end with.
#pragma once

#include <string>

namespace host {

inline constexpr int kDataExit = 65;          // EX_DATAERR: the file is not what it must be
inline constexpr int kNoInputExit = 66;       // EX_NOINPUT: the input cannot be opened
inline constexpr int kSoftwareExit = 70;      // EX_SOFTWARE: a fault of the program
inline constexpr int kCannotCreateExit = 73;  // EX_CANTCREAT: the output cannot be made

// The exit code and the reason for the one line "PROGRAM: FILE: reason".
struct FileError {
  int exit_code;
  std::string file;
  std::string reason;
};

}  // namespace host
