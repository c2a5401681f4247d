// Narrow views of what the program did on the simulated PC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "sim/machine.h"
#include "sim/record.h"

namespace support {

// Machine options that keep the record, which a machine leaves off.
inline sim::MachineOptions Recording(sim::MachineOptions options = {}) {
  options.record_events = true;
  return options;
}

// One letter per event, in order: B BIOS call, W palette write, R palette
// read, s status "nothing waiting", S status "a character waits", K console
// read, V retrace begun. A whole run then reads as one short string.
std::string EventLetters(const sim::Record& record);

// s repeated n times (n may be 0).
std::string Repeat(const std::string& s, int n);

// The registers on entry of every BIOS call.
std::vector<pc::Registers> BiosCalls(const sim::Record& record);
std::vector<uint16_t> BiosAx(const sim::Record& record);

// The bytes of every palette transfer of that kind, as written or read at
// the data port.
std::vector<std::vector<uint8_t>> Transfers(const sim::Record& record, sim::Event::Kind kind);

// Every character that 21h/07h returned.
std::vector<uint8_t> ConsoleReads(const sim::Record& record);

}  // namespace support
