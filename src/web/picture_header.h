// The size that a picture's header gives, read before any pixel, so that
// the page refuses what the host programs refuse without decoding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/format.h"

namespace web {

struct HeaderSize {
  const decode::Format* format = nullptr;  // by its signature; null: none of the table
  int64_t width = 0, height = 0;
  bool known = false;            // false: the header stops before its size
};

// PNG (IHDR), JPEG (the first frame header), GIF (the logical screen and
// the first image), WebP (VP8, VP8L or VP8X), BMP and TGA; for GIF the
// larger of the screen and the first image in each direction. name: the
// file's, by whose ending a TGA is known, as on the host.
HeaderSize ReadHeaderSize(const uint8_t* data, size_t size, const std::string& name);

}  // namespace web
