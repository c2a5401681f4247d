// The one error of the host side: a host program's failure on one file,
// with the exit code of host/exits.h that it ends with and the reason for
// its one line. A std::runtime_error, so that one catch of std::exception
// takes it with every other failure; what() is "FILE: reason".
#pragma once

#include <stdexcept>
#include <string>

#include "host/exits.h"

namespace host {

// The exit code and the reason for the one line "PROGRAM: FILE: reason".
class FileError : public std::runtime_error {
 public:
  FileError(int exit_code, std::string file, std::string reason)
      : std::runtime_error(file + ": " + reason),
        exit_code(exit_code),
        file(std::move(file)),
        reason(std::move(reason)) {}

  int exit_code;
  std::string file;
  std::string reason;
};

}  // namespace host
