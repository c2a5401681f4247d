// Animated GIF through giflib.
//
// Every frame carries its own 256-colour table and the index data of video
// memory. The show writes video memory once, before the fade-in, and then
// changes only the DAC, so the index data is compressed again only when
// video memory has changed: the same LZW blocks go into frame after frame,
// and mostly only the colour table differs from one frame to the next.
#include <gif_lib.h>

#include <memory>

#include "record/video.h"
#include "record/video_parts.h"
#include "screen/screen.h"

namespace record {
namespace {

constexpr int kColourBits = 8;

// Where giflib's output goes: the animation's sink, or memory for the one
// compression of an index image.
struct Sink {
  ByteSink* out = nullptr;
  std::vector<uint8_t>* bytes = nullptr;
  bool failed = false;
};

int Put(GifFileType* gif, const GifByteType* data, int length) {
  Sink& sink = *static_cast<Sink*>(gif->UserData);
  if (sink.bytes != nullptr) {
    sink.bytes->insert(sink.bytes->end(), data, data + length);
  } else if (!sink.out->Append(data, static_cast<size_t>(length))) {
    sink.failed = true;
    return 0;
  }
  return length;
}

struct GifCloser {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, GifCloser>;

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

Gif Open(Sink& sink, std::string& error) {
  int code = 0;
  Gif gif(EGifOpen(&sink, Put, &code));
  if (!gif) error = std::string("GIF encoder: ") + GifErrorString(code);
  return gif;
}

// Why giflib stopped: the sink refused its bytes, or else its own error
// code (gif->Error while the file is open, the one EGifCloseFile reports).
std::string FailureOf(int gif_error, const Sink& sink) {
  return sink.failed ? "cannot write the animation"
                     : std::string("GIF encoder: ") + GifErrorString(gif_error);
}

// 256 colours of the DAC; entries of a fresh map are zero.
ColourMap Colours(const screen::Dac& dac) {
  uint32_t argb[screen::kDacEntries];
  screen::DacColours(dac.data(), argb);
  ColourMap map(GifMakeMapObject(screen::kDacEntries, nullptr));
  if (!map) return map;
  for (int i = 0; i < screen::kDacEntries; ++i) {
    map->Colors[i] = {static_cast<GifByteType>(argb[i] >> 16),
                      static_cast<GifByteType>(argb[i] >> 8), static_cast<GifByteType>(argb[i])};
  }
  return map;
}

// The LZW data of an index image as giflib compresses it behind a 256-colour
// table: the data sub-blocks and the terminating empty block.
bool Compress(const std::vector<uint8_t>& indices, const Canvas& canvas,
              std::vector<uint8_t>& blocks, std::string& error) {
  std::vector<uint8_t> bytes;
  Sink sink;
  sink.bytes = &bytes;
  const Gif gif = Open(sink, error);
  if (!gif) return false;
  const ColourMap map = Colours(screen::Dac{});
  if (!map ||
      EGifPutScreenDesc(gif.get(), canvas.width(), canvas.height(), kColourBits, 0, nullptr) ==
          GIF_ERROR ||
      EGifPutImageDesc(gif.get(), 0, 0, canvas.width(), canvas.height(), false, map.get()) ==
          GIF_ERROR) {
    error = FailureOf(gif->Error, sink);
    return false;
  }
  // The descriptor, the table and the code-size byte are out; what follows
  // is the data.
  const size_t start = bytes.size();
  for (int y = 0; y < canvas.height(); ++y) {
    GifByteType* row = const_cast<GifByteType*>(&indices[static_cast<size_t>(y) * canvas.width()]);
    if (EGifPutLine(gif.get(), row, canvas.width()) == GIF_ERROR) {
      error = FailureOf(gif->Error, sink);
      return false;
    }
  }
  blocks.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  return true;
}

// The application extension that makes browsers repeat the animation
// forever (count 0).
bool PutLoopForever(GifFileType* gif) {
  static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kForever[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof kName, kName) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof kForever, kForever) != GIF_ERROR &&
         EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

bool PutDelay(GifFileType* gif) {
  GraphicsControlBlock control;
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = kGifFrameCs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
         GIF_ERROR;
}

// One frame: its delay, its colour table, then the compressed blocks.
bool PutFrame(GifFileType* gif, const Canvas& canvas, const screen::Dac& dac,
              const std::vector<uint8_t>& blocks) {
  const ColourMap map = Colours(dac);
  if (!map || !PutDelay(gif) ||
      EGifPutImageDesc(gif, 0, 0, canvas.width(), canvas.height(), false, map.get()) == GIF_ERROR) {
    return false;
  }
  size_t at = 0;
  if (EGifPutCode(gif, kColourBits, &blocks[at]) == GIF_ERROR) return false;
  for (at += blocks[at] + 1u; blocks[at] != 0; at += blocks[at] + 1u) {
    if (EGifPutCodeNext(gif, &blocks[at]) == GIF_ERROR) return false;
  }
  return EGifPutCodeNext(gif, nullptr) != GIF_ERROR;
}

class GifWriter : public ShotWriter {
 public:
  GifWriter(ByteSink& out, const Canvas& canvas, bool loop) : canvas_(canvas) {
    sink_.out = &out;
    std::string error;
    gif_ = Open(sink_, error);
    if (!gif_) {
      Fail(error);
      return;
    }
    EGifSetGifVersion(gif_.get(), true);
    if (EGifPutScreenDesc(gif_.get(), canvas.width(), canvas.height(), kColourBits, 0, nullptr) ==
            GIF_ERROR ||
        (loop && !PutLoopForever(gif_.get()))) {
      Fail(FailureOf(gif_->Error, sink_));
    }
  }

  bool Put(const Shot& shot) override {
    if (!error().empty()) return false;
    // Video memory rarely changes, so the last compression serves again.
    if (shot.retrace.frame != compressed_frame_) {
      canvas_.Indices(shot.retrace.frame->data(), indices_);
      std::string error;
      if (!Compress(indices_, canvas_, blocks_, error)) return Fail(error);
      compressed_frame_ = shot.retrace.frame;
    }
    if (!PutFrame(gif_.get(), canvas_, shot.retrace.dac, blocks_)) {
      return Fail(FailureOf(gif_->Error, sink_));
    }
    Done(++frames_);
    return true;
  }

  bool End(int64_t) override {
    if (!error().empty()) return false;
    int code = 0;
    const int closed = EGifCloseFile(gif_.release(), &code);
    if (closed == GIF_ERROR || sink_.failed) {
      return Fail(FailureOf(code, sink_));
    }
    return true;
  }

 private:
  Canvas canvas_;
  Sink sink_;
  Gif gif_;
  std::shared_ptr<const screen::Frame> compressed_frame_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> blocks_;
  size_t frames_ = 0;
};

}  // namespace

std::unique_ptr<ShotWriter> MakeGifWriter(ByteSink& sink, const Canvas& canvas, bool loop) {
  return std::make_unique<GifWriter>(sink, canvas, loop);
}

}  // namespace record
