/*
 * Reduces a simulator record to strings and vectors that a test can compare in one assertion. The
 * views walk record.events() in recorded order and leave the record unchanged, so several views of
 * one run can be set side by side. BiosAx builds on BiosCalls; the other views filter the events
 * themselves.
 */
#include "support/record_view.h"


namespace support {

using Kind = sim::Event::Kind;

std::string EventLetters(const sim::Record& record) {
  std::string out;
  for (const sim::Event& e : record.events()) {
    switch (e.kind) {
      case Kind::kBiosCall: out += 'B'; break;
      case Kind::kPaletteWrite: out += 'W'; break;
      case Kind::kPaletteRead: out += 'R'; break;
      // The status value decides the case: 0 gives 's' and anything else 'S', so polls that found
      // nothing stay distinct from one that found a character.
      case Kind::kConsoleStatus: out += e.value == 0 ? 's' : 'S'; break;
      case Kind::kConsoleRead: out += 'K'; break;
      case Kind::kRetrace: out += 'V'; break;
    }
  }
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<pc::Registers> BiosCalls(const sim::Record& record) {
  std::vector<pc::Registers> out;
  for (const sim::Event& e : record.events()) {
    if (e.kind == Kind::kBiosCall) out.push_back(e.in);
  }
  return out;
}

std::vector<uint16_t> BiosAx(const sim::Record& record) {
  std::vector<uint16_t> out;
  for (const pc::Registers& r : BiosCalls(record)) out.push_back(r.ax);
  return out;
}

std::vector<std::vector<uint8_t>> Transfers(const sim::Record& record, Kind kind) {
  std::vector<std::vector<uint8_t>> out;
  for (const sim::Event& e : record.events()) {
    if (e.kind == kind) out.push_back(e.bytes);
  }
  return out;
}

std::vector<uint8_t> ConsoleReads(const sim::Record& record) {
  std::vector<uint8_t> out;
  for (const sim::Event& e : record.events()) {
    if (e.kind == Kind::kConsoleRead) out.push_back(static_cast<uint8_t>(e.value));
  }
  return out;
}

}  // namespace support
