// The simulated PC: a VGA, a video BIOS, DOS console input and a run-time
// library, wired to the functions of src/pc/pc.h for the program that runs
// on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/bios.h"
#include "sim/clock.h"
#include "sim/console.h"
#include "sim/record.h"
#include "sim/runtime.h"
#include "sim/vga.h"

namespace sim {

// What DOS leaves free for a program of picshow's size: 560 KiB.
inline constexpr uint32_t kDefaultHeapBytes = 560 * 1024;

struct MachineOptions {
  // Real time paces the retrace by the monotonic clock; virtual time jumps.
  bool real_time = false;
  uint32_t heap_bytes = kDefaultHeapBytes;
  // The directory that stands for DOS's current directory.
  std::string directory = ".";
  // The text screen at start: 25, 43 or 50 rows.
  int text_rows = 25;
  // Keep the record of every BIOS call, DAC transfer, console access and
  // retrace, for tests to read. Off, a show of any length runs in flat
  // memory.
  bool record_events = false;
  // A real-time clock of the front-end's own, for a platform where a
  // waiting thread cannot simply sleep (a browser tab gives the page its
  // turn instead). Null: the machine makes its own clock.
  std::shared_ptr<Clock> clock;
};

class Machine {
 public:
  explicit Machine(const MachineOptions& options = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Runs program on this machine, as DOS would: the run-time library starts,
  // the program runs until it ends, and the run-time library's end writes
  // out standard output and closes the files. Returns the exit code.
  // Throws Fault on a misuse of the machine.
  uint8_t Run(const std::function<void()>& program);

  // The machine the calling thread's program runs on.
  static Machine& Current();

  // The program's end: unwinds out of the program with its exit code.
  [[noreturn]] void Halt(uint8_t exit_code);
  // A run-time error: the report on standard output, then the end with the
  // error number as exit code. place is the code address of the failing
  // call.
  [[noreturn]] void RunError(uint8_t code, const void* place);

  Vga& vga() { return vga_; }
  Bios& bios() { return bios_; }
  Console& console() { return console_; }
  Heap& heap() { return heap_; }
  Files& files() { return files_; }
  Record& record() { return record_; }
  Clock& clock() { return *clock_; }
  bool real_time() const { return real_time_; }

  // Everything the program wrote to standard output.
  const std::string& output() const { return output_; }
  void Write(const char* text, size_t length);

  // Called when the program writes standard output, for a front-end that
  // passes it on as it comes.
  void OnOutput(std::function<void(const char*, size_t)> sink) { output_sink_ = std::move(sink); }

  // Called by the program's end with the exit code, before the machine
  // unwinds out of the program. A front-end on a platform that cannot
  // unwind through its own event loop (WebAssembly in a browser, built
  // without exceptions) ends the program here itself and never returns.
  void OnHalt(std::function<void(uint8_t exit_code)> hook) { halt_hook_ = std::move(hook); }

  // A BIOS video call (int 10h) of the program, with the hooks below.
  void CallVideoBios(pc::Registers& regs);

  // Called after every BIOS video call with the registers on entry.
  void OnBiosCall(std::function<void(const pc::Registers& in)> hook) { bios_hook_ = std::move(hook); }

  // Called after every mode set (int 10h, AH = 00h), after the BIOS call
  // hook, with the mode as 0Fh reports it from then on: the monitor
  // follows the mode, and bios().InMode13h() says whether it is the one of
  // the frame and the DAC.
  void OnModeSet(std::function<void(uint8_t mode)> hook) { mode_set_hook_ = std::move(hook); }

 private:
  bool real_time_;
  std::shared_ptr<Clock> clock_;
  Record record_;
  Vga vga_;
  Bios bios_;
  Console console_;
  Heap heap_;
  Files files_;
  std::string output_;
  std::function<void(const char*, size_t)> output_sink_;
  std::function<void(const pc::Registers&)> bios_hook_;
  std::function<void(uint8_t)> mode_set_hook_;
  std::function<void(uint8_t)> halt_hook_;
};

}  // namespace sim
