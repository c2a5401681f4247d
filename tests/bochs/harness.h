// Runs DOS programs in Bochs for the tests: a floppy of the test's own (the
// boot sector and the test system that the build makes, the programs and
// files of the run), the emulator started without a window, its terminal
// display drawing nowhere that matters, and the run's report (floppy.h)
// read back from the file behind the second serial port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "floppy.h"
#include "support/temp_dir.h"

namespace bochstest {

// The screen at the console-status call that brings the key.
struct Screen {
  uint8_t mode = 0;             // the BIOS's video mode
  bool v86 = false;             // the CPU in virtual-8086 mode
  std::vector<uint8_t> pixels;  // the 64000 bytes at A000:0000
  std::array<uint8_t, floppy::kDacBytes> dac{};
};

// A program's end: its name, exit code and the BIOS's video mode then.
struct ProgramEnd {
  std::string name;
  int code = -1;
  int mode = -1;
  bool operator==(const ProgramEnd& o) const {
    return name == o.name && code == o.code && mode == o.mode;
  }
};

inline void PrintTo(const ProgramEnd& e, std::ostream* os) {
  *os << e.name << " exit " << e.code << " mode " << e.mode;
}

struct Report {
  std::optional<Screen> screen;
  std::vector<ProgramEnd> ends;  // innermost program first
  // The lines that no good run has: faults, services missing, no start.
  std::vector<std::string> problems;
};

class Bochs {
 public:
  // A floppy with the command line's first program started, and a key at
  // the key_at-th console-status call.
  Bochs(const std::string& command, uint16_t key_at);

  // A file on the floppy, named 8.3 (stored in upper case).
  void Put(const std::string& name, const std::vector<uint8_t>& bytes);
  // A program of the build's DOS directory, by its file name.
  void PutProgram(const std::string& name);

  // Runs the emulator to the end of the first program (at most
  // timeout_seconds). False on a time-out or when the emulator failed.
  bool Run(double timeout_seconds);

  const Report& report() const { return report_; }
  // What the programs wrote to standard output.
  std::string Output() const;
  // The lines of the emulator's log in which the CPU reports an error or
  // a panic, such as an access beyond a segment's limit.
  std::vector<std::string> CpuErrors() const;
  // The emulator's log and its own output, for failure messages.
  std::string Log() const;
  // The wall time of the emulator's run.
  double seconds() const { return seconds_; }

 private:
  std::vector<uint8_t> Floppy() const;
  bool ReadReport();

  support::TempDir dir_;
  std::string command_;
  uint16_t key_at_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
  Report report_;
  std::string emulator_output_;
  double seconds_ = 0;
};

}  // namespace bochstest
