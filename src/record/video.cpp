/*
 * Times and selects the recorded retraces and hands them to a WebP or GIF writer. Add passes a
 * record on at once or, for a loop, holds it in a window until a full turn repeats, when TakeLoop
 * encodes that turn. Finish settles the total and the end time and closes the writer. Once the
 * writer holds an error, Add and Finish give it nothing more.
 */
#include "record/video.h"

#include <algorithm>

#include "host/path_name.h"
#include "record/video_parts.h"
#include "screen/screen.h"

namespace record {

std::optional<VideoFormat> VideoFormatOf(const std::string& path) {
  if (host::HasSuffix(path, ".webp")) return VideoFormat::kWebp;
  if (host::HasSuffix(path, ".gif")) return VideoFormat::kGif;
  return std::nullopt;
}

// Frame 1 gives 2070086 / 140172, so 14 ms, and frame 2 gives 29 ms: steps of 14 and 15 with no
// accumulated rounding.
int64_t WebpFrameStartMs(int64_t k) {
  // round(k * 1000 / 70.086) = floor((2 * k * 10^6 + 70086) / (2 * 70086))
  return (2 * k * 1000000 + kVgaFramesPer1000s) / (2 * kVgaFramesPer1000s);
}

// Each GIF frame advances 1.40172 VGA frames: j = 0, 1, 2, 3 show 0, 1, 2, 4, so VGA frame 3 is
// left out.
int64_t GifShownFrame(int64_t j) {
  // floor(j * 0.02 s * 70.086 / s)
  return j * kGifFrameCs * kVgaFramesPer1000s / 100000;
}

int64_t GifFrameCount(int64_t count) {
  // The j >= 0 with j * 2 * 70086 < count * 100000.
  const int64_t step = kGifFrameCs * kVgaFramesPer1000s;
  // Rounds up: 4 records give (400000 + 140171) / 140172 = 3 GIF frames, as a fourth would start
  // after the records end.
  return (count * 100000 + step - 1) / step;
}

int64_t GifLoopShownFrame(int64_t j) { return j * kTurnFrames / kGifLoopFrames; }

Canvas::Canvas(int scale)
    : width_(scale == 0 ? screen::kFrameWidth : screen::kShapeWidth * scale),
      height_(scale == 0 ? screen::kFrameHeight : screen::kShapeHeight * scale) {
  // Worked out once, as Indices uses the same source columns for every row.
  for (int x = 0; x < width_; ++x) columns_.push_back(screen::SourceColumn(x, width_));
}

void Canvas::Indices(const uint8_t* frame, std::vector<uint8_t>& out) const {
  out.resize(static_cast<size_t>(width_) * height_);
  uint8_t* row = out.data();
  for (int y = 0; y < height_; ++y, row += width_) {
    const uint8_t* source = frame + screen::SourceRow(y, height_) * screen::kFrameWidth;
    for (int x = 0; x < width_; ++x) row[x] = source[columns_[x]];
  }
}

VideoExport::VideoExport(const VideoSettings& settings, ByteSink& sink) : settings_(settings) {
  const Canvas canvas(settings.scale);
  writer_ = settings.format == VideoFormat::kWebp
                ? MakeWebpWriter(sink, canvas, settings.loop, settings.threads)
                : MakeGifWriter(sink, canvas, settings.loop);
  writer_->OnDone([this](size_t done) {
    if (progress_) progress_(done, total_);
  });
}

// Defined here, where ShotWriter is complete, as unique_ptr needs to delete it.
VideoExport::~VideoExport() = default;

void VideoExport::OnProgress(std::function<void(size_t, size_t)> progress) {
  progress_ = std::move(progress);
}

bool VideoExport::Put(const Retrace& retrace, int64_t start_ms) {
  return writer_->Put({retrace, start_ms});
}

bool VideoExport::Add(const screen::Snapshot& shown) {
  if (!writer_->error().empty()) return false;
  Retrace r;
  // An unchanged frame keeps its pointer, which lets the GIF writer reuse its compressed data.
  if (!last_frame_ || *last_frame_ != shown.frame) {
    last_frame_ = std::make_shared<const screen::Frame>(shown.frame);
  }
  r.frame = last_frame_;
  r.dac = shown.dac;
  const int64_t k = records_++;
  if (settings_.loop) {
    if (loop_found_) return true;
    // The loop is the first stretch of a turn after which the monitor
    // shows the same again: record k is record k - kTurnFrames once more.
    window_.push_back(std::move(r));
    if (window_.size() > kTurnFrames + 1) window_.pop_front();
    const Retrace& back = window_.back();
    const Retrace& front = window_.front();
    // Equal pointers settle it without comparing pixels; contents are compared for a frame that
    // changed and changed back.
    if (window_.size() == kTurnFrames + 1 && back.dac == front.dac &&
        (back.frame == front.frame || *back.frame == *front.frame)) {
      TakeLoop();
    }
    return writer_->error().empty();
  }
  if (settings_.format == VideoFormat::kWebp) return Put(r, WebpFrameStartMs(k));
  // A GIF frame for every 2 cs of the VGA's clock that begins while this
  // retrace is shown: one, or none when the next comes within them.
  for (; GifShownFrame(next_gif_frame_) == k; ++next_gif_frame_) {
    if (!Put(r, next_gif_frame_ * kGifFrameCs * 10)) return false;
  }
  return true;
}

void VideoExport::TakeLoop() {
  loop_found_ = true;
  if (settings_.format == VideoFormat::kWebp) {
    total_ = kTurnFrames;
    // The window holds 256 records, the last equal to the first; leaving that one out keeps the
    // repeat from showing it twice.
    for (int k = 0; k < kTurnFrames; ++k) {
      if (!Put(window_[k], WebpFrameStartMs(k))) break;
    }
  } else {
    total_ = kGifLoopFrames;
    for (int j = 0; j < kGifLoopFrames; ++j) {
      if (!Put(window_[GifLoopShownFrame(j)], int64_t{j} * kGifFrameCs * 10)) break;
    }
  }
  window_.clear();
}

VideoExport::Outcome VideoExport::Finish(std::string& error) {
  if (records_ == 0 || (settings_.loop && !loop_found_)) {
    error = records_ == 0 ? "mode 13h was never set"
                          : "the colours never came round to where they were";
    return Outcome::kNothingToShow;
  }
  int64_t end_ms = 0;
  if (settings_.format == VideoFormat::kWebp) {
    // The start of the frame after the last, so the last keeps its full duration: 3638 ms for a
    // loop.
    end_ms = WebpFrameStartMs(settings_.loop ? kTurnFrames : records_);
    if (!settings_.loop) total_ = static_cast<size_t>(records_);
  } else {
    if (!settings_.loop) total_ = static_cast<size_t>(GifFrameCount(records_));
    end_ms = static_cast<int64_t>(total_) * kGifFrameCs * 10;
  }
  if (!writer_->error().empty() || !writer_->End(end_ms)) {
    error = writer_->error();
    return writer_->no_thread() ? Outcome::kNoThread : Outcome::kFailed;
  }
  return Outcome::kWritten;
}

}  // namespace record
