// Lossless animated WebP through libwebp's animation encoder.
//
// A lossless frame costs libwebp tens of milliseconds at the effort that
// makes it small, and one encoder works on one thread. The shots are
// therefore cut into runs of a fixed length, the processors' threads take
// the runs one by one, each through an animation encoder of its own, and
// the runs' frames are joined in order by libwebp's muxer. The first frame
// of a run is a key frame, so no frame of a run depends on the run before;
// the cut does not depend on the number of processors, so neither do the
// file's bytes.
#include <sched.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "record/video_parts.h"
#include "screen/screen.h"

namespace record {
namespace {

// Every pixel of index 1 to 255 changes colour at every rotation, so a
// difference frame is a whole frame too: no key frames beyond the first
// of a run, which saves the encoder trying both kinds of frame.
constexpr int kNoKeyFrames = 0;
// The frames are 256-colour pictures, which libwebp stores as a palette and
// an image of indices. Method 5 from quality 75 up is the least effort at
// which it also predicts each index from its neighbours, and that halves
// the size of a smooth picture; below it a frame is about twice as large
// (bench/video).
constexpr int kLosslessMethod = 5;
constexpr float kLosslessQuality = 75;
// Frames in a run: few, so that the runs share out evenly over any number
// of processors (a loop is 51 runs, and the last round of them leaves few
// processors idle); an encoder of its own costs a run little beside the
// 40 ms that each of its frames takes.
constexpr size_t kRunFrames = 5;

struct EncoderDeleter {
  void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};
struct MuxDeleter {
  void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};
using Mux = std::unique_ptr<WebPMux, MuxDeleter>;

class Data {
 public:
  Data() { WebPDataInit(&data_); }
  ~Data() { WebPDataClear(&data_); }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  WebPData* get() { return &data_; }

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
void Paint(const std::vector<uint8_t>& indices, const uint8_t* dac, WebPPicture* picture) {
  uint32_t colours[256];
  screen::DacColours(dac, colours);
  const int width = picture->width;
  for (int y = 0; y < picture->height; ++y) {
    const uint8_t* from = &indices[static_cast<size_t>(y) * width];
    uint32_t* to = picture->argb + static_cast<size_t>(y) * picture->argb_stride;
    for (int x = 0; x < width; ++x) to[x] = colours[from[x]];
  }
}

// One run of shots, first to end - 1, the last lasting until end_ms.
struct Run {
  size_t first;
  size_t end;
  int64_t end_ms;
  Data data;  // a WebP of the run alone
  std::string error;
};

void EncodeRun(const Reel& reel, const std::vector<Shot>& shots, const Canvas& canvas, Run& run,
               std::atomic<size_t>& done) {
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
  std::vector<uint8_t> indices;
  const uint8_t* indexed_frame = nullptr;
  for (size_t i = run.first; i < run.end; ++i) {
    const Shot& shot = shots[i];
    if (reel.Frame(shot.record) != indexed_frame) {
      indexed_frame = reel.Frame(shot.record);
      canvas.Indices(indexed_frame, indices);
    }
    Paint(indices, reel.Dac(shot.record), picture.get());
    if (!WebPAnimEncoderAdd(encoder.get(), picture.get(), static_cast<int>(shot.start_ms),
                            &config)) {
      run.error = std::string("WebP encoder: ") + WebPAnimEncoderGetError(encoder.get());
      return;
    }
    ++done;
  }
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, static_cast<int>(run.end_ms), nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), run.data.get())) {
    run.error = std::string("WebP encoder: ") + WebPAnimEncoderGetError(encoder.get());
  }
}

// The processors this process may run on (taskset and containers narrow
// them), at least one.
size_t Processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<std::unique_ptr<Run>> CutRuns(const std::vector<Shot>& shots, int64_t end_ms) {
  std::vector<std::unique_ptr<Run>> runs;
  for (size_t first = 0; first < shots.size(); first += kRunFrames) {
    auto run = std::make_unique<Run>();
    run->first = first;
    run->end = std::min(first + kRunFrames, shots.size());
    run->end_ms = run->end < shots.size() ? shots[run->end].start_ms : end_ms;
    runs.push_back(std::move(run));
  }
  return runs;
}

// Appends the frames of one run to mux. The encoder makes a run of one
// frame (or of identical frames, which it merges) a still picture, which
// then lasts the whole run.
bool JoinRun(Run& run, int64_t start_ms, WebPMux* mux, std::string& error) {
  const Mux part(WebPMuxCreate(run.data.get(), 0));
  int frames = 0;
  if (!part || WebPMuxNumChunks(part.get(), WEBP_CHUNK_ANMF, &frames) != WEBP_MUX_OK) {
    error = "WebP muxer cannot read a run";
    return false;
  }
  for (int n = 1; n <= std::max(frames, 1); ++n) {
    WebPMuxFrameInfo frame;
    if (WebPMuxGetFrame(part.get(), static_cast<uint32_t>(n), &frame) != WEBP_MUX_OK) {
      error = "WebP muxer cannot read a frame";
      return false;
    }
    if (frames == 0) {
      frame.id = WEBP_CHUNK_ANMF;
      frame.duration = static_cast<int>(run.end_ms - start_ms);
      frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
      frame.blend_method = WEBP_MUX_NO_BLEND;
    }
    const WebPMuxError pushed = WebPMuxPushFrame(mux, &frame, 1);
    WebPDataClear(&frame.bitstream);
    if (pushed != WEBP_MUX_OK) {
      error = "WebP muxer cannot add a frame";
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteWebp(std::FILE* file, const Reel& reel, const std::vector<Shot>& shots, int64_t end_ms,
               const Canvas& canvas, bool loop, std::string& error) {
  std::vector<std::unique_ptr<Run>> runs = CutRuns(shots, end_ms);
  std::atomic<size_t> next{0};      // the next run to take
  std::atomic<size_t> done{0};      // frames encoded
  std::atomic<size_t> finished{0};  // threads ended
  const size_t workers = std::min(Processors(), runs.size());
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t r; (r = next++) < runs.size();) EncodeRun(reel, shots, canvas, *runs[r], done);
      ++finished;
    });
  }
  {
    Progress progress(shots.size());
    while (finished < workers) {
      progress.Done(done);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    progress.Done(done);
  }
  for (std::thread& t : threads) t.join();

  const Mux mux(WebPMuxNew());
  WebPMuxAnimParams params;
  params.bgcolor = 0xFF000000u;  // black, as around the picture on the monitor
  params.loop_count = loop ? 0 : 1;  // 0: forever
  if (!mux || WebPMuxSetCanvasSize(mux.get(), canvas.width(), canvas.height()) != WEBP_MUX_OK ||
      WebPMuxSetAnimationParams(mux.get(), &params) != WEBP_MUX_OK) {
    error = "out of memory for the WebP muxer";
    return false;
  }
  for (auto& run : runs) {
    if (!run->error.empty()) {
      error = run->error;
      return false;
    }
    if (!JoinRun(*run, shots[run->first].start_ms, mux.get(), error)) return false;
  }
  Data data;
  if (WebPMuxAssemble(mux.get(), data.get()) != WEBP_MUX_OK) {
    error = "WebP muxer cannot assemble the animation";
    return false;
  }
  if (std::fwrite(data.get()->bytes, 1, data.get()->size, file) != data.get()->size) {
    error = "cannot write the animation";
    return false;
  }
  return true;
}

}  // namespace record
