// What the program did on the simulated PC, in order, for tests to read.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace sim {

struct Event {
  enum class Kind {
    kBiosCall,       // in: registers on entry, out: on return
    kPaletteWrite,   // bytes written to 3C9h after an index write to 3C8h
    kPaletteRead,    // bytes read from 3C9h after an index write to 3C7h
    kConsoleStatus,  // value: what 21h/0Bh returned
    kConsoleRead,    // value: the character 21h/07h returned
    kRetrace,        // value: retraces begun since the last mode set
  };
  explicit Event(Kind k) : kind(k) {}
  Kind kind;
  pc::Registers in{};
  pc::Registers out{};
  uint8_t start = 0;  // first DAC entry of a palette transfer
  int64_t value = 0;
  std::vector<uint8_t> bytes;
};

class Record {
 public:
  // Off, nothing is kept (MachineOptions::record_events).
  void Enable(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  void Add(Event e) {
    if (enabled_) events_.push_back(std::move(e));
  }
  // Opens a palette transfer; later bytes go to it until the next one opens.
  void OpenTransfer(Event::Kind kind, uint8_t start) {
    if (!enabled_) return;
    Event e{kind};
    e.start = start;
    events_.push_back(std::move(e));
    open_ = events_.size() - 1;
  }
  // A data access with no transfer of its kind open starts one at entry.
  void AddTransferByte(Event::Kind kind, uint8_t entry, uint8_t byte) {
    if (enabled_) KeepTransferByte(kind, entry, byte);
  }
  void CloseTransfer() { open_ = kNone; }

  const std::vector<Event>& events() const { return events_; }
  void Clear() {
    events_.clear();
    open_ = kNone;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Out of line, so that a data access with the record off stays a test
  // of one flag.
  void KeepTransferByte(Event::Kind kind, uint8_t entry, uint8_t byte);
  std::vector<Event> events_;
  size_t open_ = kNone;
  bool enabled_ = false;
};

}  // namespace sim
