/*
 * Adds DAC data bytes to the open transfer event, opening one if needed.
 */
#include "sim/record.h"

namespace sim {

void Record::KeepTransferByte(Event::Kind kind, uint8_t entry, uint8_t byte) {
  if (open_ == kNone || events_[open_].kind != kind) OpenTransfer(kind, entry);
  events_[open_].bytes.push_back(byte);
}

}  // namespace sim
