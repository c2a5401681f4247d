// WebP through libwebp, scaled while it decodes when the picture is large.
#include <webp/decode.h>

#include "decode/formats.h"
#include "decode/shrink.h"

namespace decode {

Decoded DecodeWebp(const uint8_t* data, size_t size) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Refuse("libwebp does not match its header");
  const VP8StatusCode features = WebPGetFeatures(data, size, &config.input);
  if (features == VP8_STATUS_NOT_ENOUGH_DATA) RefuseTruncated("WebP");
  if (features != VP8_STATUS_OK) Refuse("not a readable WebP");
  if (config.input.has_animation) Refuse("an animated WebP (only still WebP pictures are read)");
  const int width = config.input.width, height = config.input.height;
  CheckSize("WebP", width, height);
  const int factor = ShrinkFactor(width, height);
  Decoded d;
  d.picture_width = width;
  d.picture_height = height;
  d.width = Reduced(width, factor);
  d.height = Reduced(height, factor);
  d.rgba.resize(static_cast<size_t>(d.width) * d.height * 4);
  if (factor > 1) {
    config.options.use_scaling = 1;
    config.options.scaled_width = d.width;
    config.options.scaled_height = d.height;
  }
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = d.rgba.data();
  config.output.u.RGBA.stride = d.width * 4;
  config.output.u.RGBA.size = d.rgba.size();
  const VP8StatusCode status = WebPDecode(data, size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) RefuseTruncated("WebP");
  if (status != VP8_STATUS_OK) Refuse("not a readable WebP (libwebp's status " + std::to_string(status) + ")");
  return d;
}

}  // namespace decode
