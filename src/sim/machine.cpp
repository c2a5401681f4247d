#include "sim/machine.h"

#include <cstdint>

#include "pc/runerror.h"

// The first byte of the executable, from GNU ld: run-time-error places are
// given relative to it, so they stay the same from run to run. WebAssembly
// keeps its code outside memory and has no such symbol (weak: address 0);
// the places a browser gives are offsets into the module's code already.
extern "C" char __executable_start __attribute__((weak));

namespace sim {
namespace {

thread_local Machine* current = nullptr;

std::shared_ptr<Clock> MakeClock(const MachineOptions& options) {
  if (options.clock) return options.clock;
  if (options.real_time) return std::make_shared<RealClock>();
  return std::make_shared<VirtualClock>();
}

}  // namespace

Machine::Machine(const MachineOptions& options)
    : real_time_(options.real_time),
      clock_(MakeClock(options)),
      vga_(*clock_, record_),
      bios_(vga_, record_),
      heap_(options.heap_bytes),
      files_(options.directory) {
  record_.Enable(options.record_events);
  bios_.StartInText(options.text_rows);
}

Machine& Machine::Current() {
  if (current == nullptr) throw Fault{"no program is running on a simulated PC"};
  return *current;
}

uint8_t Machine::Run(const std::function<void()>& program) {
  struct Bind {
    explicit Bind(Machine* m) : previous(current) { current = m; }
    ~Bind() { current = previous; }
    Machine* previous;
  } bind(this);
  uint8_t code = 0;
  try {
    program();
    code = 0;  // a program that returns ends with 0, as falling off main does
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  }
  files_.CloseAll();
  return code;
}

void Machine::CallVideoBios(pc::Registers& regs) {
  const pc::Registers in = regs;
  const uint64_t mode_sets = bios_.mode_sets();
  bios_.Call(regs);
  if (bios_hook_) bios_hook_(in);
  if (bios_.mode_sets() != mode_sets && mode_set_hook_) mode_set_hook_(bios_.mode());
}

void Machine::Write(const char* text, size_t length) {
  output_.append(text, length);
  if (output_sink_) output_sink_(text, length);
}

void Machine::Halt(uint8_t exit_code) {
  if (halt_hook_) halt_hook_(exit_code);
  throw ProgramEnd{exit_code};
}

void Machine::RunError(uint8_t code, const void* place) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(place) -
                           reinterpret_cast<uintptr_t>(&__executable_start);
  char report[pc::RunErrorReportSize];
  const uint16_t length = pc::FormatRunErrorReport(
      code, static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset), report);
  Write(report, length);
  Halt(code);
}

}  // namespace sim
