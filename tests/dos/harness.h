// Runs DOS programs in Debian's dosbox for the tests: a private directory
// mounted as drive C:, a batch file that runs the program and writes its
// exit code and the state of the PC to files there, and dosbox started
// without a window (SDL's dummy video driver) or in a window on an Xvfb
// server of the test's own (support::Xvfb). The program runs in real mode,
// or in virtual-8086 mode under the project's monitor V86.COM, as under a
// memory manager.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child.h"
#include "support/temp_dir.h"

namespace dostest {

using support::TempDir;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);
// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadText(const std::string& path);

// Runs argv to its end (at most timeout) and returns its standard output;
// nullopt when it failed to start, timed out or exited non-zero.
std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env,
                                   std::chrono::milliseconds timeout);

// Address and size (0 when the symbol has none) of a symbol of a linked DOS
// program's ELF file; nullopt when it has no such symbol.
std::optional<std::pair<uint32_t, uint32_t>> Symbol(const std::string& elf,
                                                   const std::string& name);

// How the batch file runs the programs under test.
enum class Mode {
  kReal,  // straight from the batch file, in real mode
  kV86,   // under V86.COM, in virtual-8086 mode
};
const char* ModeName(Mode mode);

// One session in dosbox. The batch file runs the lines of Setup, then the
// program line, then writes the exit code to EXIT.TXT and the state of the
// PC (PROBE STATE) to STATE.TXT.
class DosBox {
 public:
  explicit DosBox(Mode mode = Mode::kReal);

  // The batch line that runs command (a program and its arguments and
  // redirections) in the session's mode: as it is, or as "V86 command".
  std::string Line(const std::string& command) const;

  // A batch line before the program that takes kib KiB of DOS's memory
  // away (LOADFIX), so that the program has as much left in either mode:
  // under the monitor, the monitor's own memory counts toward kib. False
  // when the monitor's size cannot be read.
  [[nodiscard]] bool Reserve(int kib);

  // Files on drive C: besides PICSHOW.COM, PROBE.COM, V86.COM and
  // CHILD.COM.
  void Put(const std::string& name, const std::vector<uint8_t>& bytes);
  // Batch lines run before the program.
  void Setup(const std::string& line) { setup_.push_back(line); }
  // The program line; the default runs the show with its output in OUT.TXT
  // (Line("PICSHOW > OUT.TXT")).
  void Program(const std::string& line) { program_ = line; }
  // Batch lines run after the exit code is taken, before PROBE STATE.
  void Cleanup(const std::string& line) { cleanup_.push_back(line); }
  // dosbox's [cpu] cycles setting; default "fixed 20000".
  void Cycles(const std::string& cycles) { cycles_ = cycles; }
  // dosbox's [dos] ems setting; default true. Expanded memory takes a 64 KiB
  // page frame out of the upper memory that LH loads programs into.
  void Ems(bool ems) { ems_ = ems; }

  // Runs the session without a window to its end. False on a time-out or
  // when dosbox fails.
  bool RunBatch(std::chrono::seconds timeout);

  // Starts the session in a window on display; Finish waits for its end.
  bool Start(const std::string& display);
  bool Finish(std::chrono::seconds timeout);
  // Whether the session started by Start still runs.
  bool running() { return child_ && child_->running(); }

  // The program's exit code from EXIT.TXT, or -1 when there is none.
  int ExitCode() const;
  // OUT.TXT as written, or "" when absent.
  std::string Output() const;
  // STATE.TXT without its line end: "mode=MM rows=RR keys=K".
  std::string State() const;
  // dosbox's own output, for failure messages.
  std::string Log() const;

  const TempDir& dir() const { return dir_; }
  std::string CaptureDir() const { return dir_.File("capture"); }

 private:
  bool Prepare();
  void StartDosBox(const std::vector<std::string>& env);

  Mode mode_;
  TempDir dir_;
  std::vector<std::string> setup_;
  std::vector<std::string> cleanup_;
  std::string program_;
  std::string cycles_ = "fixed 20000";
  bool ems_ = true;
  std::optional<support::Child> child_;
};

// Where the build put the DOS programs.
std::string DosProgram(const std::string& name);

}  // namespace dostest
