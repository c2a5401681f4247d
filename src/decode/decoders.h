// Inside the decode library: what the decoders share (the refusal, the
// checks that come before any pixel, a bounded reader) and one decoder a
// format, each on the whole file in memory. Their rows are format.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "decode/format.h"

namespace decode {

// What is wrong with a picture: the reason for the one line. The decoders
// throw it; the caller makes it a FileError with 65.
struct Refusal : std::runtime_error {
  explicit Refusal(const std::string& why) : std::runtime_error(why), reason(why) {}
  std::string reason;
};
[[noreturn]] void Refuse(const std::string& reason);
// The picture's data stops before its last pixel.
[[noreturn]] void RefuseTruncated(FormatId format);

// Refuses a size of no pixels, or over the format's limits, before any
// memory is taken for it.
void CheckSize(FormatId format, int64_t width, int64_t height);

Decoded DecodePng(const uint8_t* data, size_t size);
Decoded DecodeJpeg(const uint8_t* data, size_t size);
Decoded DecodeGif(const uint8_t* data, size_t size);
Decoded DecodeWebp(const uint8_t* data, size_t size);
Decoded DecodeBmp(const uint8_t* data, size_t size);
Decoded DecodePcx(const uint8_t* data, size_t size);
Decoded DecodeTga(const uint8_t* data, size_t size);

// One pixel of a palette's colour (3 bytes R, G, B) as R, G, B, alpha: a
// copy of three bytes, done in place, for every pixel of a picture.
inline void PutColour(uint8_t* rgba, const uint8_t* rgb, uint8_t alpha) {
  rgba[0] = rgb[0];
  rgba[1] = rgb[1];
  rgba[2] = rgb[2];
  rgba[3] = alpha;
}

// Bounded reading of a file in memory: a read past the end refuses the
// picture as cut short.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size, FormatId format)
      : data_(data), size_(size), format_(format) {}
  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  void Seek(size_t pos) {
    if (pos > size_) RefuseTruncated(format_);
    pos_ = pos;
  }
  const uint8_t* Take(size_t n) {
    if (n > left()) RefuseTruncated(format_);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  uint8_t U8() { return *Take(1); }
  uint16_t Le16() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  uint32_t Le32() {
    const uint8_t* p = Take(4);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  FormatId format_;
};

}  // namespace decode
