/*
 * Stores each retrace as a DAC copy plus an index to a frame, so that a still picture costs one
 * frame however long it is shown.
 */
#include "record/reel.h"

#include <algorithm>

#include "screen/screen.h"

namespace record {

void Reel::Add(const uint8_t* frame, const std::array<uint8_t, 768>& dac) {
  if (frames_.empty() || !std::equal(frames_.back().begin(), frames_.back().end(), frame)) {
    frames_.emplace_back(frame, frame + screen::kFrameBytes);
  }
  frame_of_.push_back(static_cast<uint32_t>(frames_.size() - 1));
  dacs_.push_back(dac);
}

bool Reel::SameShow(size_t a, size_t b) const {
  // Equal indices save comparing 64000 bytes; unequal ones may still hold equal frames, when
  // another frame came between.
  return dacs_[a] == dacs_[b] && (frame_of_[a] == frame_of_[b] || frames_[frame_of_[a]] ==
                                                                      frames_[frame_of_[b]]);
}

std::optional<size_t> Reel::FirstRepeat(size_t period) const {
  for (size_t i = 0; i + period < size(); ++i) {
    if (SameShow(i, i + period)) return i;
  }
  return std::nullopt;
}

}  // namespace record
