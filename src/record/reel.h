// What the monitor showed at every retrace in mode 13h: the frame and the
// DAC as they stood when the retrace began, kept for the export that
// follows the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace record {

class Reel {
 public:
  // Keeps a copy of the 64000-byte frame (only when it differs from the one
  // before) and of the 768 6-bit levels.
  void Add(const uint8_t* frame, const std::array<uint8_t, 768>& dac);

  size_t size() const { return dacs_.size(); }
  // Valid while the reel lives.
  const uint8_t* Frame(size_t i) const { return frames_[frame_of_[i]].data(); }
  const uint8_t* Dac(size_t i) const { return dacs_[i].data(); }

  // The first record i that the monitor shows again, frame and DAC alike,
  // period records later; none when no record comes round.
  std::optional<size_t> FirstRepeat(size_t period) const;

 private:
  bool SameShow(size_t a, size_t b) const;

  std::vector<std::vector<uint8_t>> frames_;
  std::vector<uint32_t> frame_of_;  // per record, an index into frames_
  std::vector<std::array<uint8_t, 768>> dacs_;
};

}  // namespace record
