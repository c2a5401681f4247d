// The pieces that the WebP and GIF writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "record/reel.h"

namespace record {

// The animation's picture: the frame's indices at its size, each output row
// and column showing the frame row and column that the window shows there.
class Canvas {
 public:
  explicit Canvas(int scale);
  int width() const { return width_; }
  int height() const { return height_; }
  // width() * height() indices of frame, top row first.
  void Indices(const uint8_t* frame, std::vector<uint8_t>& out) const;

 private:
  int width_;
  int height_;
  std::vector<int> columns_;
};

// One frame of the animation: the reel record it shows, and when it starts.
struct Shot {
  size_t record;
  int64_t start_ms;
};

// One line on standard error, when it is a terminal: frames done out of all.
class Progress {
 public:
  explicit Progress(size_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Done(size_t frames);

 private:
  size_t total_;
  bool shown_;
  int last_percent_ = -1;
};

// Each writes the shots (the last lasting until end_ms) and reports its
// encoder's failure in error.
bool WriteWebp(std::FILE* file, const Reel& reel, const std::vector<Shot>& shots, int64_t end_ms,
               const Canvas& canvas, bool loop, std::string& error);
bool WriteGif(std::FILE* file, const Reel& reel, const std::vector<Shot>& shots,
              const Canvas& canvas, bool loop, std::string& error);

}  // namespace record
