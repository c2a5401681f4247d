// The picture worker's module (picture_worker.js): a picked file taken as
// the host programs take it. Its size is checked from its header first;
// then the host's own decoders, on the same libraries compiled to
// WebAssembly, decode it (shrinking a large picture as they go) and read
// its EXIF orientation, the host's turn stands it upright, and the
// converter's core makes it a pics.d that the show loads. There is no child
// here: the page ends the worker when a newer pick comes, and a decoder's
// refusal is a C++ exception caught below.
#include <emscripten.h>

#include <cstdint>
#include <new>
#include <string>

#include "convert/convert.h"
#include "convert/orientation.h"
#include "decode/decoders.h"
#include "decode/format.h"
#include "web/picture_header.h"

namespace {

// The latest results, until the next call.
const decode::Format* format = nullptr;  // of the file that web_check_picture took
decode::Decoded picture;
convert::Converted converted;
std::string refusal;

}  // namespace

extern "C" {

// A picked file's bytes and name, before any decode, as the host programs
// take them: 0 for a file of no format that they decode (it goes to the
// show as it is), 2 for one that they refuse for its size before decoding
// it (web_refusal() says why), and 1 otherwise, with out[0], out[1] the
// picture's size, or 0 when its header stops before the size (its decoder
// then refuses it as cut short).
EMSCRIPTEN_KEEPALIVE int web_check_picture(const uint8_t* data, int size, const char* name,
                                           int32_t* out) {
  const web::HeaderSize header = web::ReadHeaderSize(data, static_cast<size_t>(size), name);
  format = header.format;
  if (format == nullptr || format->id == decode::FormatId::kPcx) return 0;
  refusal = header.known ? decode::SizeRefusal(*header.format, header.width, header.height) : "";
  if (!refusal.empty()) return 2;
  out[0] = header.known ? static_cast<int32_t>(header.width) : 0;
  out[1] = header.known ? static_cast<int32_t>(header.height) : 0;
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* web_refusal() { return refusal.c_str(); }

// The file that web_check_picture took (the same bytes), decoded by its
// format's decoder and turned upright by its orientation: 1, with out[0],
// out[1] the picture's own size upright, or 0 when the decoder refuses it
// (web_refusal() says why).
EMSCRIPTEN_KEEPALIVE int web_decode(const uint8_t* data, int size, int32_t* out) {
  if (format == nullptr || format->id == decode::FormatId::kPcx) {
    refusal = "not a picture that picshow converts";
    return 0;
  }
  try {
    picture = format->decoder(data, static_cast<size_t>(size));
    convert::TurnUpright(picture);
  } catch (const decode::Refusal& r) {
    refusal = r.reason;
    return 0;
  } catch (const std::bad_alloc&) {
    refusal = std::string("the ") + format->name +
              " decoder needs more memory than this page may take";
    return 0;
  } catch (...) {
    refusal = std::string("the ") + format->name + " decoder failed on it";
    return 0;
  }
  out[0] = picture.picture_width;
  out[1] = picture.picture_height;
  return 1;
}

// The decoded picture as a pics.d, its brightness mapped to the show's
// indices and fitted inside the 4:3 screen, as the host programs convert
// it by default. Returns the file's bytes (web_converted_size() of them), or
// null when the converter refuses it (web_refusal() says why).
EMSCRIPTEN_KEEPALIVE const uint8_t* web_convert() {
  try {
    converted = convert::FromRgba(picture.rgba.data(), picture.width, picture.height,
                                  convert::Fit::kInside,
                                  convert::OriginalSize{picture.picture_width,
                                                        picture.picture_height});
  } catch (const std::exception& e) {
    refusal = e.what();
    return nullptr;
  }
  return converted.pcx.data();
}

EMSCRIPTEN_KEEPALIVE int web_converted_size() { return static_cast<int>(converted.pcx.size()); }

// Empty, or the line saying that detail was reduced.
EMSCRIPTEN_KEEPALIVE const char* web_converted_note() { return converted.note.c_str(); }

}  // extern "C"
