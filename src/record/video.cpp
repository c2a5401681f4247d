#include "record/video.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "record/video_parts.h"
#include "screen/screen.h"

namespace record {
namespace {

// 70.086 frames a second as a fraction, for exact integer timing.
constexpr int64_t kVgaFramesPer1000s = 70086;

bool EndsWith(const std::string& text, const std::string& ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

std::vector<Shot> WebpShots(size_t first, size_t count) {
  std::vector<Shot> shots;
  for (size_t k = 0; k < count; ++k) {
    shots.push_back({first + k, WebpFrameStartMs(static_cast<int64_t>(k))});
  }
  return shots;
}

std::vector<Shot> GifShots(size_t first, size_t count, bool loop) {
  const int64_t frames = loop ? kGifLoopFrames : GifFrameCount(static_cast<int64_t>(count));
  std::vector<Shot> shots;
  for (int64_t j = 0; j < frames; ++j) {
    const int64_t shown = loop ? GifLoopShownFrame(j) : GifShownFrame(j);
    shots.push_back({first + static_cast<size_t>(shown), j * kGifFrameCs * 10});
  }
  return shots;
}

}  // namespace

std::optional<VideoFormat> VideoFormatOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name that is only the ending (".gif") names a hidden file, not a GIF.
  if (name.size() > 5 && EndsWith(name, ".webp")) return VideoFormat::kWebp;
  if (name.size() > 4 && EndsWith(name, ".gif")) return VideoFormat::kGif;
  return std::nullopt;
}

int64_t WebpFrameStartMs(int64_t k) {
  // round(k * 1000 / 70.086) = floor((2 * k * 10^6 + 70086) / (2 * 70086))
  return (2 * k * 1000000 + kVgaFramesPer1000s) / (2 * kVgaFramesPer1000s);
}

int64_t GifShownFrame(int64_t j) {
  // floor(j * 0.02 s * 70.086 / s)
  return j * kGifFrameCs * kVgaFramesPer1000s / 100000;
}

int64_t GifFrameCount(int64_t count) {
  // The j >= 0 with j * 2 * 70086 < count * 100000.
  const int64_t step = kGifFrameCs * kVgaFramesPer1000s;
  return (count * 100000 + step - 1) / step;
}

int64_t GifLoopShownFrame(int64_t j) { return j * kTurnFrames / kGifLoopFrames; }

Canvas::Canvas(int scale)
    : width_(scale == 0 ? screen::kFrameWidth : screen::kShapeWidth * scale),
      height_(scale == 0 ? screen::kFrameHeight : screen::kShapeHeight * scale) {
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

Progress::Progress(size_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (shown_ && last_percent_ >= 0) std::fputs("\r\033[K", stderr);
}

void Progress::Done(size_t frames) {
  if (!shown_ || total_ == 0) return;
  // A terminal is slow next to an encoder: at most one update per percent.
  const int percent = static_cast<int>(frames * 100 / total_);
  if (percent == last_percent_ && frames != total_) return;
  last_percent_ = percent;
  std::fprintf(stderr, "\rpicshow-record: frame %zu of %zu\033[K", frames, total_);
  std::fflush(stderr);
}

bool WriteVideo(std::FILE* file, const Reel& reel, size_t first, size_t count,
                const VideoSettings& settings, std::string& error) {
  const Canvas canvas(settings.scale);
  if (settings.format == VideoFormat::kWebp) {
    return WriteWebp(file, reel, WebpShots(first, count),
                     WebpFrameStartMs(static_cast<int64_t>(count)), canvas, settings.loop, error);
  }
  return WriteGif(file, reel, GifShots(first, count, settings.loop), canvas, settings.loop,
                  error);
}

}  // namespace record
