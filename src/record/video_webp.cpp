// Lossless animated WebP through libwebp's animation encoder.
//
// A lossless frame costs libwebp tens of milliseconds at the effort that
// makes it small, and one encoder works on one thread. The shots are
// therefore cut into runs of a fixed length as they come, the threads take
// the runs one by one, each through an animation encoder of its own, and
// the runs' frames go out in order as soon as the runs before are out. The
// first frame of a run is a key frame, so no frame of a run depends on the
// run before; the cut depends neither on the number of threads nor on the
// show's length, so neither do the file's bytes.
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "record/video_parts.h"
#include "screen/screen.h"

namespace record {
namespace {

// Every pixel of a cycled index changes colour at every rotation, so a
// difference frame is a whole frame too: no key frames beyond the first
// of a run, which saves the encoder trying both kinds of frame.
constexpr int kNoKeyFrames = 0;
// The frames are 256-colour pictures, which libwebp stores as a palette and
// an image of indices. Method 5 from quality 75 up is the least effort at
// which it also predicts each index from its neighbours, and that halves
// the size of a smooth picture; below it a frame is about twice as large
// (bench/video).
constexpr int kLosslessMethod = 5;
// Each thread's animation encoder holds about 34 bytes a pixel of the
// canvas (its canvases, the lossless encoder's hash chains and the run's
// frames: 94 MB at --scale 6, measured). The threads are as many as the
// processors allow, but no more than keep the encoders within this much
// memory together, so that the export's peak does not grow with the
// machine's processor count.
constexpr int64_t kEncoderBytesPerPixel = 36;
constexpr int64_t kEncodersMemory = int64_t{512} << 20;

int ThreadsWithinMemory(const Canvas& canvas, int threads) {
  const int64_t per_thread = kEncoderBytesPerPixel * canvas.width() * canvas.height();
  const int64_t fit = std::max<int64_t>(1, kEncodersMemory / per_thread);
  return static_cast<int>(std::min<int64_t>(threads, fit));
}
constexpr float kLosslessQuality = 75;
// Frames in a run: few, so that the runs share out evenly over any number
// of processors (a loop is 51 runs, and the last round of them leaves few
// processors idle); an encoder of its own costs a run little beside the
// 40 ms that each of its frames takes.
constexpr size_t kRunFrames = 5;

struct EncoderDeleter {
  void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

class Data {
 public:
  Data() { WebPDataInit(&data_); }
  ~Data() { WebPDataClear(&data_); }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  WebPData* get() { return &data_; }
  const WebPData* get() const { return &data_; }

 private:
  WebPData data_;
};

class Picture {
 public:
  Picture() { WebPPictureInit(&picture_); }
  ~Picture() { WebPPictureFree(&picture_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool Alloc(int width, int height) {
    picture_.use_argb = 1;
    picture_.width = width;
    picture_.height = height;
    return WebPPictureAlloc(&picture_) != 0;
  }
  WebPPicture* get() { return &picture_; }

 private:
  WebPPicture picture_;
};

// Fills picture with the indices under the DAC.
void Paint(const std::vector<uint8_t>& indices, const screen::Dac& dac, WebPPicture* picture) {
  uint32_t colours[screen::kDacEntries];
  screen::DacColours(dac.data(), colours);
  screen::Colourise(indices.data(), picture->width, picture->height, colours, picture->argb,
                    static_cast<size_t>(picture->argb_stride) * sizeof(uint32_t));
}

// A run of shots, the last lasting until end_ms, and what becomes of it.
struct Run {
  std::vector<Shot> shots;
  int64_t end_ms = 0;
  Data data;  // a WebP of the run alone
  std::string error;
  bool encoded = false;  // set under the writer's lock
};

// The run's timestamps count from its first shot, so that a show of any
// length stays within the encoder's int milliseconds; only the frames'
// durations reach the file.
void EncodeRun(const Canvas& canvas, Run& run, std::atomic<size_t>& done) {
  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
    run.error = "libwebp does not match its headers";
    return;
  }
  options.kmin = 0;
  options.kmax = kNoKeyFrames;
  config.lossless = 1;
  config.method = kLosslessMethod;
  config.quality = kLosslessQuality;
  config.exact = 1;
  std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder(
      WebPAnimEncoderNew(canvas.width(), canvas.height(), &options));
  Picture picture;
  if (!encoder || !picture.Alloc(canvas.width(), canvas.height())) {
    run.error = "out of memory for the WebP encoder";
    return;
  }
  const int64_t start_ms = run.shots.front().start_ms;
  std::vector<uint8_t> indices;
  const screen::Frame* indexed_frame = nullptr;
  for (const Shot& shot : run.shots) {
    if (shot.retrace.frame.get() != indexed_frame) {
      indexed_frame = shot.retrace.frame.get();
      canvas.Indices(indexed_frame->data(), indices);
    }
    Paint(indices, shot.retrace.dac, picture.get());
    if (!WebPAnimEncoderAdd(encoder.get(), picture.get(),
                            static_cast<int>(shot.start_ms - start_ms), &config)) {
      run.error = std::string("WebP encoder: ") + WebPAnimEncoderGetError(encoder.get());
      return;
    }
    ++done;
  }
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, static_cast<int>(run.end_ms - start_ms),
                          nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), run.data.get())) {
    run.error = std::string("WebP encoder: ") + WebPAnimEncoderGetError(encoder.get());
  }
}

// The file is a RIFF container: "RIFF", the size of the rest, "WEBP", then
// chunks of a four-letter tag, a 32-bit little-endian size and the data,
// padded to an even length. An animation begins with VP8X (the features
// and the canvas) and ANIM (the background and the loop count), and every
// frame is an ANMF chunk: its place, size, duration and how it is laid on
// the canvas, then the image's own chunks. Each run is a whole file of
// that kind; its ANMF chunks are copied as they are, and the header is
// written once, with the sizes and the features put in at the end.
constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kVp8xBytes = 10;
constexpr size_t kAnimBytes = 6;
constexpr size_t kAnmfHeaderBytes = 16;
constexpr size_t kFlagsOffset = kRiffHeaderBytes + kChunkHeaderBytes;
constexpr uint8_t kAnimationFlag = 0x02;
constexpr uint8_t kAlphaFlag = 0x10;
constexpr uint8_t kNoBlendFlag = 0x02;
// The RIFF size is 32 bits and counts what follows it.
constexpr uint64_t kLargestFile = uint64_t{0xFFFFFFFE} + 8;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetLe32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutTag(std::vector<uint8_t>& out, const char* tag, uint32_t size) {
  out.insert(out.end(), tag, tag + 4);
  PutLe(out, size, 4);
}

bool TagIs(const uint8_t* chunk, const char* tag) { return std::memcmp(chunk, tag, 4) == 0; }

class WebpWriter : public ShotWriter {
 public:
  WebpWriter(ByteSink& sink, const Canvas& canvas, bool loop, int threads)
      : sink_(sink),
        canvas_(canvas),
        loop_(loop),
        threads_(threads > 0 ? ThreadsWithinMemory(canvas, threads) : 0) {}

  ~WebpWriter() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  bool Put(const Shot& shot) override {
    if (!error().empty()) return false;
    if (filling_ && filling_->shots.size() == kRunFrames) {
      filling_->end_ms = shot.start_ms;
      if (!Dispatch()) return false;
    }
    if (!filling_) filling_ = std::make_unique<Run>();
    filling_->shots.push_back(shot);
    return true;
  }

  bool End(int64_t end_ms) override {
    if (!error().empty()) return false;
    if (filling_) {
      filling_->end_ms = end_ms;
      if (!Dispatch()) return false;
    }
    if (!Drain(0)) return false;
    std::vector<uint8_t> size;
    PutLe(size, static_cast<uint32_t>(written_ - kChunkHeaderBytes), 4);
    if (!sink_.Overwrite(4, size.data(), size.size()) ||
        !sink_.Overwrite(kFlagsOffset, &flags_, 1)) {
      return Fail("cannot write the animation");
    }
    return true;
  }

 private:
  // Hands the filled run to a thread (or encodes it here without threads),
  // then writes what is done, waiting while too many runs are in hand:
  // memory holds a few runs per thread, whatever the show's length.
  bool Dispatch() {
    Run* run = filling_.get();
    pending_.push_back(std::move(filling_));
    if (threads_ == 0) {
      EncodeRun(canvas_, *run, encoded_);
      run->encoded = true;
      Done(encoded_);
      return Drain(0);
    }
    if (workers_.empty()) {
      // The threads that did start are joined by the destructor.
      try {
        for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error& e) {
        return FailNoThread(e);
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(run);
    }
    work_ready_.notify_one();
    return Drain(2 * static_cast<size_t>(threads_));
  }

  void Work() {
    for (;;) {
      Run* run = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        run = queue_.front();
        queue_.pop_front();
      }
      EncodeRun(canvas_, *run, encoded_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        run->encoded = true;
      }
      run_done_.notify_all();
    }
  }

  // Writes the encoded runs at the front, in order, until at most keep
  // runs are left; the progress shows while it waits.
  bool Drain(size_t keep) {
    for (;;) {
      bool ready = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (pending_.empty()) return true;
        ready = pending_.front()->encoded;
        if (!ready && pending_.size() <= keep) return true;
        if (!ready) run_done_.wait_for(lock, std::chrono::milliseconds(20));
      }
      Done(encoded_);
      if (!ready) continue;
      const std::unique_ptr<Run> run = std::move(pending_.front());
      pending_.pop_front();
      if (!WriteRun(*run)) return false;
    }
  }

  bool Write(const std::vector<uint8_t>& bytes) {
    if (written_ + bytes.size() > kLargestFile) {
      return Fail("the animation would be larger than a WebP file can be (4 GiB)");
    }
    if (!sink_.Append(bytes.data(), bytes.size())) return Fail("cannot write the animation");
    written_ += bytes.size();
    return true;
  }

  bool WriteHeader() {
    std::vector<uint8_t> h;
    PutTag(h, "RIFF", 0);
    h.insert(h.end(), {'W', 'E', 'B', 'P'});
    PutTag(h, "VP8X", kVp8xBytes);
    PutLe(h, 0, 4);  // the features, and three reserved bytes
    PutLe(h, static_cast<uint32_t>(canvas_.width() - 1), 3);
    PutLe(h, static_cast<uint32_t>(canvas_.height() - 1), 3);
    PutTag(h, "ANIM", kAnimBytes);
    PutLe(h, 0xFF000000u, 4);    // black, as around the picture on the monitor
    PutLe(h, loop_ ? 0 : 1, 2);  // 0: forever
    flags_ = kAnimationFlag;
    return Write(h);
  }

  // The run's ANMF chunks; a run that the encoder made a still picture
  // (one frame, or frames that it merged) becomes one frame lasting the
  // whole run.
  bool WriteRun(const Run& run) {
    if (!run.error.empty()) return Fail(run.error);
    if (written_ == 0 && !WriteHeader()) return false;
    const uint8_t* data = run.data.get()->bytes;
    const size_t size = run.data.get()->size;
    if (size < kRiffHeaderBytes) return Fail("WebP encoder: a run without frames");
    std::vector<uint8_t> frames;
    std::vector<uint8_t> still;
    for (size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= size;) {
      const uint8_t* chunk = data + at;
      const size_t whole = kChunkHeaderBytes + ((GetLe32(chunk + 4) + 1u) & ~size_t{1});
      if (whole > size - at) return Fail("WebP encoder: a run that ends inside a chunk");
      if (TagIs(chunk, "VP8X")) {
        flags_ |= chunk[kChunkHeaderBytes] & kAlphaFlag;
      } else if (TagIs(chunk, "ANMF")) {
        frames.insert(frames.end(), chunk, chunk + whole);
      } else if (TagIs(chunk, "ALPH") || TagIs(chunk, "VP8 ") || TagIs(chunk, "VP8L")) {
        still.insert(still.end(), chunk, chunk + whole);
      }
      at += whole;
    }
    if (frames.empty()) {
      WebPBitstreamFeatures features;
      if (still.empty() || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        return Fail("WebP encoder: a run without frames");
      }
      if (features.has_alpha) flags_ |= kAlphaFlag;
      PutTag(frames, "ANMF", static_cast<uint32_t>(kAnmfHeaderBytes + still.size()));
      PutLe(frames, 0, 3);  // x / 2
      PutLe(frames, 0, 3);  // y / 2
      PutLe(frames, static_cast<uint32_t>(features.width - 1), 3);
      PutLe(frames, static_cast<uint32_t>(features.height - 1), 3);
      PutLe(frames, static_cast<uint32_t>(run.end_ms - run.shots.front().start_ms), 3);
      frames.push_back(kNoBlendFlag);  // and kept, not disposed
      frames.insert(frames.end(), still.begin(), still.end());
    }
    return Write(frames);
  }

  ByteSink& sink_;
  const Canvas canvas_;
  const bool loop_;
  const int threads_;
  std::unique_ptr<Run> filling_;
  std::deque<std::unique_ptr<Run>> pending_;  // handed out, in order, not yet written
  std::atomic<size_t> encoded_{0};            // frames
  uint64_t written_ = 0;                      // bytes
  uint8_t flags_ = 0;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable run_done_;
  std::deque<Run*> queue_;  // runs that no thread has taken yet
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<ShotWriter> MakeWebpWriter(ByteSink& sink, const Canvas& canvas, bool loop,
                                           int threads) {
  return std::make_unique<WebpWriter>(sink, canvas, loop, threads);
}

}  // namespace record
