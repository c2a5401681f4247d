// The converter's core for the page: a picture that the browser decoded,
// as a pics.d that the show loads.
#include <emscripten.h>

#include <cstdint>

#include "convert/convert.h"

namespace {

// The latest result, until the next conversion.
convert::Converted converted;

}  // namespace

extern "C" {

// rgba: width*height pixels of R, G, B, A, top row first; fill: 1 to fill
// the 4:3 screen and crop, 0 to fit inside. Returns the file's bytes
// (web_converted_size() of them).
EMSCRIPTEN_KEEPALIVE const uint8_t* web_convert(const uint8_t* rgba, int width, int height,
                                                int fill) {
  converted = convert::FromRgba(rgba, width, height,
                                fill != 0 ? convert::Fit::kFill : convert::Fit::kInside);
  return converted.pcx.data();
}

EMSCRIPTEN_KEEPALIVE int web_converted_size() { return static_cast<int>(converted.pcx.size()); }

// Empty, or the line saying that detail was reduced.
EMSCRIPTEN_KEEPALIVE const char* web_converted_note() { return converted.note.c_str(); }

}  // extern "C"
