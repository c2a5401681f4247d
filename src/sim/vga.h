// The VGA of the simulated PC: the DAC behind its ports, input status
// register 1 driven by the clock, and the frame at A000:0000.
//
//   3C8h write  DAC write index; the component counter restarts at red.
//   3C8h read   the current write index.
//   3C7h write  DAC read index; the component counter restarts at red.
//   3C7h read   DAC state: 03h after a read index was set (the DAC reads),
//               00h after a write index was set (the DAC writes).
//   3C9h write  one 6-bit level; the DAC keeps the low 6 bits. After blue
//               the write index steps to the next entry (255 wraps to 0).
//   3C9h read   one level of the read entry, stepping the same way.
//   3DAh read   bit 3 set while the vertical retrace is in progress.
//
// A DAC transfer is an index write and a run of data accesses, 768 back to
// back for a whole palette. The clock is read at the index write and at
// every kDataRunPerClockRead-th data access of the run; the accesses in
// between happen at the time last read. In virtual time that is the same
// moment; in real time they are microseconds apart, and a retrace that
// begins among them is seen at most that many accesses late.
//
// Timing is that of mode 13h (and of the 400-line text modes): 449 lines
// per frame at 31.469 kHz, 70.086 frames a second. Lines 0 to 399 are the
// active display, and the retrace takes lines 412 and 413. A mode set
// restarts the frame at line 0, as reprogramming the CRTC does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/pc.h"
#include "sim/clock.h"
#include "sim/record.h"

namespace sim {

inline constexpr int kLinesPerFrame = 449;
inline constexpr int kRetraceStartLine = 412;
inline constexpr int kRetraceLines = 2;
// The CPU's window on video memory at A000:0000, 64 KiB; mode 13h shows
// its first 64000 bytes (PictureSize).
inline constexpr size_t kVideoWindowBytes = 65536;
inline constexpr int kDataRunPerClockRead = 256;

class Vga {
 public:
  Vga(Clock& clock, Record& record) : clock_(clock), record_(record) {}

  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // count accesses to one port in a row, as count calls of In or Out: the
  // DAC's 768 levels in one call rather than 768.
  void InBytes(uint16_t port, uint8_t* bytes, size_t count);
  void OutBytes(uint16_t port, const uint8_t* bytes, size_t count);

  uint8_t* frame() { return frame_.data(); }
  const uint8_t* frame() const { return frame_.data(); }
  void ClearFrame() {
    frame_.fill(0);
    ++frame_stores_;
  }
  // The frame as the program reaches it (pc::VideoFrame): its stores
  // through the Block are counted in frame_stores.
  pc::Block FrameBlock() { return pc::Block{frame_.data(), &frame_stores_}; }
  // Stores into the frame through FrameBlock and ClearFrame so far: while
  // it stands, so does the frame. Stores through frame() are not counted.
  uint64_t frame_stores() const { return frame_stores_; }

  // Starts a new frame at the top of the active display.
  void RestartFrame();

  // The DAC as 768 bytes of 6-bit levels, entry 0 red first.
  std::array<uint8_t, 768> DacLevels() const { return dac_; }
  const uint8_t* dac() const { return dac_.data(); }
  void SetDacLevels(const std::array<uint8_t, 768>& levels);

  // Called for every retrace that begins, with the number of retraces begun
  // since the last mode set (the first is 1). Runs on the program's thread
  // whenever the program next touches the simulated PC, before that access
  // takes effect, so it sees the DAC and the frame as they were at that
  // moment.
  void OnRetrace(std::function<void(int64_t)> hook) { retrace_hook_ = std::move(hook); }

  // Fires the hook for every retrace begun up to now.
  void CatchUp();

  int64_t retraces() const { return retraces_; }
  // The line within the current frame, 0 to 448.
  int LineInFrame();

 private:
  bool InRetrace(int64_t line) const;
  int64_t NextChange(int64_t line) const;
  void FireRetracesUpTo(int64_t line);
  uint8_t ReadStatus();
  void DataAccess();
  uint8_t ReadDacData();
  void WriteDacData(uint8_t value);

  Clock& clock_;
  Record& record_;
  std::array<uint8_t, kVideoWindowBytes> frame_{};
  uint64_t frame_stores_ = 0;
  std::array<uint8_t, 768> dac_{};
  uint8_t write_entry_ = 0;
  uint8_t write_component_ = 0;
  uint8_t read_entry_ = 0;
  uint8_t read_component_ = 0;
  uint8_t dac_state_ = 0;  // the DAC state that 3C7h reads
  int data_run_ = 0;            // data accesses since the clock was last read
  int64_t origin_ = 0;          // clock line at which the frame started
  int64_t next_retrace_ = kRetraceStartLine;  // clock line of the next retrace not fired
  int64_t retraces_ = 0;
  bool have_status_ = false;
  bool last_status_ = false;
  std::function<void(int64_t)> retrace_hook_;
};

}  // namespace sim
