// The converter's core for the page: a picked picture's size checked from
// its header as the host programs check it, and a picture that the
// browser decoded as a pics.d that the show loads.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "convert/convert.h"
#include "decode/format.h"
#include "decode/shrink.h"
#include "web/picture_header.h"

namespace {

// The latest result, until the next conversion.
convert::Converted converted;
std::string refusal;

}  // namespace

extern "C" {

// A picked file's bytes, before any decode, as the host programs take
// them: 0 for a file of no format that they decode (it goes to the show
// as it is), 2 for one that they refuse before decoding it, for its size
// or for a header cut short before the size (web_check_refusal() says
// why), and 1 otherwise, with out[0], out[1] the picture's size and
// out[2], out[3] the size that the host's decoders shrink it to while
// decoding (the same when it is small).
EMSCRIPTEN_KEEPALIVE int web_check_picture(const uint8_t* data, int size, int32_t* out) {
  const web::HeaderSize header = web::ReadHeaderSize(data, static_cast<size_t>(size));
  if (header.format == nullptr || header.format->id == decode::FormatId::kPcx) return 0;
  refusal = header.known ? decode::SizeRefusal(*header.format, header.width, header.height)
                         : std::string("the ") + header.format->name +
                               " ends early, before its size (a picture cut short is not read)";
  if (!refusal.empty()) return 2;
  const int w = static_cast<int>(header.width), h = static_cast<int>(header.height);
  const int factor = decode::ShrinkFactor(w, h);
  out[0] = w;
  out[1] = h;
  out[2] = decode::Reduced(w, factor);
  out[3] = decode::Reduced(h, factor);
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* web_check_refusal() { return refusal.c_str(); }

// rgba: width*height pixels of R, G, B, A, top row first; fill: 1 to fill
// the 4:3 screen and crop, 0 to fit inside; picture_width and
// picture_height: the picture's own size, when the pixels are a reduction
// of it (0: theirs). Returns the file's bytes (web_converted_size() of
// them).
EMSCRIPTEN_KEEPALIVE const uint8_t* web_convert(const uint8_t* rgba, int width, int height,
                                                int fill, int picture_width,
                                                int picture_height) {
  converted = convert::FromRgba(rgba, width, height,
                                fill != 0 ? convert::Fit::kFill : convert::Fit::kInside,
                                convert::OriginalSize{picture_width, picture_height});
  return converted.pcx.data();
}

EMSCRIPTEN_KEEPALIVE int web_converted_size() { return static_cast<int>(converted.pcx.size()); }

// Empty, or the line saying that detail was reduced.
EMSCRIPTEN_KEEPALIVE const char* web_converted_note() { return converted.note.c_str(); }

}  // extern "C"
