// The command line of every host program, read by one set of rules:
//   - an argument that is the name of one of the program's options is that
//     option; one that takes a value takes the next argument as it stands,
//     even when it begins with '-' ("--key-at -1" is a bad count, not an
//     unknown option), unless that is "--" or the name of an option: then
//     the value is missing, rather than "--dac --help" writing a file called
//     "--help"; a later option of the same name replaces the value;
//   - "--" ends the options: every argument after it is a file, as written;
//   - "-" alone is refused before "--", and as a file value: elsewhere it
//     stands for standard input or output, which these programs neither
//     read nor write, and "./-" names a file called "-";
//   - any other argument that begins with '-' is an unknown option;
//   - every other argument is a file; an empty file name is refused;
//   - --help and --version are options of every program (kInfoOptions).
// The first misuse is kept, and reading goes on, so that a --help after a
// misuse still gets its answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/exits.h"
#include "host/file_error.h"

namespace host {

enum class Takes {
  kNothing,
  kValue,  // a value that the program checks itself
  kFile,   // a file name
};

// An option as the program reads it, and as --help and the man page
// describe it (host/manual.h).
struct Option {
  const char* name;  // as typed: "--map"
  Takes takes;
  // The value's name in the usage, for an option that takes one: "FILE",
  // "brightness|index".
  const char* value = nullptr;
  std::string help;  // what it does, as one paragraph
};

// --help and --version, which every program reads and describes.
extern const Option kInfoOptions[2];

// How many files the program takes, and what it says when they are too few
// or too many ("one picture at most", said of the first one too many).
struct Files {
  size_t least;
  size_t most;
  const char* too_few;
  const char* too_many;
};

// A bad command line, as the host programs' one error: the argument or
// option that it concerns (file, or nothing) and the reason, with the exit
// code of a bad command line. The functions that read options throw it;
// ReportMisuse writes its line.
struct Misuse : FileError {
  Misuse(std::string what, std::string reason)
      : FileError(kUsageExit, std::move(what), std::move(reason)) {}
};

class Args {
 public:
  Args(int argc, const char* const* argv, std::vector<Option> options, Files files);

  bool Has(const std::string& name) const;
  // The value of the option, or null when it is not given.
  const std::string* Value(const std::string& name) const;
  const std::vector<std::string>& files() const { return files_; }
  // The first misuse, or null.
  const std::optional<Misuse>& misuse() const { return misuse_; }

 private:
  const Option* Find(const std::string& name) const;
  // Keeps the first misuse: what was misused and why.
  void NoteMisuse(std::string what, std::string reason);
  void AddFile(const std::string& name, const Files& files);

  std::vector<Option> options_;
  std::vector<std::pair<std::string, std::string>> given_;  // name and value
  std::vector<std::string> files_;
  std::optional<Misuse> misuse_;
};

// Writes the one line "PROGRAM: WHAT: reason (PROGRAM --help tells more)"
// to standard error (without "WHAT: " when it is empty) and returns
// kUsageExit, the exit code of a bad command line.
int ReportMisuse(const char* program, const Misuse& misuse);

}  // namespace host
