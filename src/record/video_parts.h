// The pieces that the WebP and GIF writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "record/video.h"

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

// One frame of the animation: the retrace it shows, and when it starts.
struct Shot {
  Retrace retrace;
  int64_t start_ms;
};

// A format's writer: shots in, in order, bytes out to the sink as soon as
// they are encoded.
class ShotWriter {
 public:
  virtual ~ShotWriter() = default;
  // False once anything has failed; error() then tells what.
  virtual bool Put(const Shot& shot) = 0;
  // After the last shot, which lasts until end_ms: the rest of the file.
  virtual bool End(int64_t end_ms) = 0;
  const std::string& error() const { return error_; }
  // The failure was that the system would start no more threads (a limit
  // on the user's processes, or no memory for a thread's stack).
  bool no_thread() const { return no_thread_; }
  // Called with the number of frames encoded, on the caller's thread.
  void OnDone(std::function<void(size_t)> done) { done_ = std::move(done); }

 protected:
  bool Fail(const std::string& error) {
    if (error_.empty()) error_ = error;
    return false;
  }
  bool FailNoThread(const std::system_error& e) {
    if (error_.empty()) no_thread_ = true;
    return Fail(std::string("cannot start a thread for the encoder: ") + e.code().message());
  }
  void Done(size_t frames) const {
    if (done_) done_(frames);
  }

 private:
  std::string error_;
  bool no_thread_ = false;
  std::function<void(size_t)> done_;
};

std::unique_ptr<ShotWriter> MakeWebpWriter(ByteSink& sink, const Canvas& canvas, bool loop,
                                           int threads);
std::unique_ptr<ShotWriter> MakeGifWriter(ByteSink& sink, const Canvas& canvas, bool loop);

}  // namespace record
