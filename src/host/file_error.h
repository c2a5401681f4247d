// A host program's failure on one file, with the exit code of host/exits.h
// that it ends with.
#pragma once

#include <string>

#include "host/exits.h"

namespace host {

// The exit code and the reason for the one line "PROGRAM: FILE: reason".
struct FileError {
  int exit_code;
  std::string file;
  std::string reason;
};

}  // namespace host
