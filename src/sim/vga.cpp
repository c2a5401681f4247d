#include "sim/vga.h"

namespace sim {
namespace {

constexpr uint8_t kRetraceBit = 0x08;
// What 3C7h reads: which of the two indices the DAC last took.
constexpr uint8_t kDacReading = 0x03;
constexpr uint8_t kDacWriting = 0x00;

// Stays in 0 to b - 1 for a negative a too: Mod(-1, 449) is 448.
constexpr int64_t Mod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

}  // namespace

void Vga::RestartFrame() {
  // Retraces due under the old origin must fire before the origin and the count are reset.
  CatchUp();
  origin_ = clock_.Now();
  next_retrace_ = origin_ + kRetraceStartLine;
  retraces_ = 0;
  have_status_ = false;
}

bool Vga::InRetrace(int64_t line) const {
  const int64_t l = Mod(line - origin_, kLinesPerFrame);
  return l >= kRetraceStartLine && l < kRetraceStartLine + kRetraceLines;
}

int64_t Vga::NextChange(int64_t line) const {
  const int64_t l = Mod(line - origin_, kLinesPerFrame);
  const int64_t base = line - l;
  if (l < kRetraceStartLine) return base + kRetraceStartLine;
  if (l < kRetraceStartLine + kRetraceLines) return base + kRetraceStartLine + kRetraceLines;
  return base + kLinesPerFrame + kRetraceStartLine;
}

int Vga::LineInFrame() { return static_cast<int>(Mod(clock_.Now() - origin_, kLinesPerFrame)); }

void Vga::FireRetracesUpTo(int64_t line) {
  while (next_retrace_ <= line) {
    ++retraces_;
    // Stepped before the hook runs, so a hook that calls CatchUp does not fire this retrace again.
    next_retrace_ += kLinesPerFrame;
    Event e{Event::Kind::kRetrace};
    e.value = retraces_;
    record_.CloseTransfer();
    record_.Add(std::move(e));
    if (retrace_hook_) retrace_hook_(retraces_);
  }
}

void Vga::CatchUp() {
  data_run_ = 0;
  FireRetracesUpTo(clock_.Now());
}

void Vga::DataAccess() {
  if (++data_run_ == kDataRunPerClockRead) CatchUp();
}

uint8_t Vga::ReadStatus() {
  data_run_ = 0;
  int64_t now = clock_.Now();
  FireRetracesUpTo(now);
  bool retrace = InRetrace(now);
  if (have_status_ && retrace == last_status_) {
    // The program is polling for a change of the bit: let the clock run to
    // it. A real clock may wake a little late; the read still reports the
    // change it waited for, as a poll at that very moment would have.
    // The end of a retrace comes kRetraceLines after its start, too soon
    // to be worth a sleep.
    const int64_t change = NextChange(now);
    if (retrace) {
      clock_.PassUntil(change);
    } else {
      clock_.WaitUntil(change);
    }
    FireRetracesUpTo(change);
    retrace = !retrace;
  }
  have_status_ = true;
  last_status_ = retrace;
  return retrace ? kRetraceBit : 0;
}

uint8_t Vga::In(uint16_t port) {
  switch (port) {
    case 0x3DA:
      return ReadStatus();
    case 0x3C7:
      CatchUp();
      return dac_state_;
    case 0x3C8:
      CatchUp();
      return write_entry_;
    case 0x3C9:
      DataAccess();
      return ReadDacData();
    default:
      CatchUp();
      return 0xFF;  // nothing answers on an unused port
  }
}

void Vga::Out(uint16_t port, uint8_t value) {
  if (port == 0x3C9) {
    DataAccess();
  } else {
    CatchUp();
  }
  switch (port) {
    case 0x3C7:
      read_entry_ = value;
      read_component_ = 0;
      dac_state_ = kDacReading;
      record_.OpenTransfer(Event::Kind::kPaletteRead, value);
      break;
    case 0x3C8:
      write_entry_ = value;
      write_component_ = 0;
      dac_state_ = kDacWriting;
      record_.OpenTransfer(Event::Kind::kPaletteWrite, value);
      break;
    case 0x3C9:
      WriteDacData(value);
      break;
    default:
      break;
  }
}

uint8_t Vga::ReadDacData() {
  const uint8_t level = dac_[read_entry_ * 3 + read_component_];
  record_.AddTransferByte(Event::Kind::kPaletteRead, read_entry_, level);
  if (++read_component_ == 3) {
    read_component_ = 0;
    ++read_entry_;
  }
  return level;
}

void Vga::WriteDacData(uint8_t value) {
  record_.AddTransferByte(Event::Kind::kPaletteWrite, write_entry_, value);
  dac_[write_entry_ * 3 + write_component_] = value & 0x3F;
  if (++write_component_ == 3) {
    write_component_ = 0;
    ++write_entry_;
  }
}

// The DAC's data port in a loop of its own, with nothing but the clock read
// of every kDataRunPerClockRead-th access between the levels; any other
// port as single accesses.
void Vga::InBytes(uint16_t port, uint8_t* bytes, size_t count) {
  if (port != 0x3C9) {
    for (size_t i = 0; i < count; ++i) bytes[i] = In(port);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    DataAccess();
    bytes[i] = ReadDacData();
  }
}

void Vga::OutBytes(uint16_t port, const uint8_t* bytes, size_t count) {
  if (port != 0x3C9) {
    for (size_t i = 0; i < count; ++i) Out(port, bytes[i]);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    DataAccess();
    WriteDacData(bytes[i]);
  }
}

void Vga::SetDacLevels(const std::array<uint8_t, 768>& levels) {
  // Bypasses the ports: nothing is recorded, no retrace fires, and the entry indexes stay put.
  for (size_t i = 0; i < dac_.size(); ++i) dac_[i] = levels[i] & 0x3F;
}

}  // namespace sim
