// WebP through libwebp, scaled while it decodes when the picture is large.
// An animation gives its first frame, placed on its canvas as viewers show
// it (libwebpdemux finds the frame), the rest of the canvas transparent.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decode/exif.h"
#include "decode/decoders.h"
#include "decode/shrink.h"

namespace decode {
namespace {

// One still picture's bitstream decoded into width x height RGBA pixels at
// out, rows stride bytes apart, scaled when that is not its own size.
void DecodeStill(const uint8_t* data, size_t size, int width, int height, uint8_t* out,
                 int stride, size_t bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Refuse("libwebp does not match its header");
  const VP8StatusCode features = WebPGetFeatures(data, size, &config.input);
  if (features == VP8_STATUS_NOT_ENOUGH_DATA) RefuseTruncated(FormatId::kWebp);
  if (features != VP8_STATUS_OK) Refuse("not a readable WebP");
  if (config.input.width != width || config.input.height != height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out;
  config.output.u.RGBA.stride = stride;
  config.output.u.RGBA.size = bytes;
  const VP8StatusCode status = WebPDecode(data, size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) RefuseTruncated(FormatId::kWebp);
  // The child's answer then names the limit that was met.
  if (status == VP8_STATUS_OUT_OF_MEMORY) throw std::bad_alloc();
  if (status != VP8_STATUS_OK) {
    Refuse("not a readable WebP (libwebp's status " + std::to_string(status) + ")");
  }
}

// A picture of width x height reduced by factor, all its pixels transparent.
Decoded Canvas(int width, int height, int factor) {
  Decoded d;
  d.picture_width = width;
  d.picture_height = height;
  d.width = Reduced(width, factor);
  d.height = Reduced(height, factor);
  d.rgba.assign(static_cast<size_t>(d.width) * d.height * 4, 0);
  return d;
}

struct DemuxFree {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// The first frame of an animation on its canvas, both reduced by the
// canvas's factor.
Decoded FirstFrame(const uint8_t* data, size_t size) {
  const WebPData whole{data, size};
  std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemux(&whole));
  if (!demux) Refuse("not a readable WebP animation");
  const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  CheckSize(FormatId::kWebp, width, height);
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) Refuse("a WebP animation without a frame");
  std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
  const int factor = ShrinkFactor(width, height);
  Decoded d = Canvas(width, height, factor);
  // libwebpdemux keeps every frame within the canvas.
  const int x = frame.x_offset / factor, y = frame.y_offset / factor;
  const int w = std::min(Reduced(frame.width, factor), d.width - x);
  const int h = std::min(Reduced(frame.height, factor), d.height - y);
  if (w < 1 || h < 1) return d;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  DecodeStill(frame.fragment.bytes, frame.fragment.size, w, h, pixels.data(), w * 4,
              pixels.size());
  for (int row = 0; row < h; ++row) {
    std::memcpy(&d.rgba[(static_cast<size_t>(y + row) * d.width + x) * 4],
                &pixels[static_cast<size_t>(row) * w * 4], static_cast<size_t>(w) * 4);
  }
  return d;
}

// The orientation in the EXIF chunk of an extended WebP, which
// libwebpdemux finds wherever it sits among the chunks; 1 when the file has
// none or the demuxer cannot read the file's chunks.
int Orientation(const uint8_t* data, size_t size) {
  const WebPData whole{data, size};
  std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemux(&whole));
  if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) return 1;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) return 1;
  const int orientation = ExifOrientation(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

}  // namespace

Decoded DecodeWebp(const uint8_t* data, size_t size) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) RefuseTruncated(FormatId::kWebp);
  if (status != VP8_STATUS_OK) Refuse("not a readable WebP");
  Decoded d;
  if (features.has_animation) {
    d = FirstFrame(data, size);
  } else {
    CheckSize(FormatId::kWebp, features.width, features.height);
    d = Canvas(features.width, features.height, ShrinkFactor(features.width, features.height));
    DecodeStill(data, size, d.width, d.height, d.rgba.data(), d.width * 4, d.rgba.size());
  }
  d.orientation = Orientation(data, size);
  return d;
}

}  // namespace decode
