#include "web/picture_header.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>


namespace web {
namespace {

// Reads within the file's bytes only; a read past the end leaves ok false.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t size() const { return size_; }
  uint32_t At(size_t at) {
    if (at >= size_) {
      ok_ = false;
      return 0;
    }
    return data_[at];
  }
  uint32_t Be16(size_t at) { return At(at) << 8 | At(at + 1); }
  uint32_t Be32(size_t at) { return Be16(at) << 16 | Be16(at + 2); }
  uint32_t Le16(size_t at) { return At(at) | At(at + 1) << 8; }
  uint32_t Le24(size_t at) { return Le16(at) | At(at + 2) << 16; }
  uint32_t Le32(size_t at) { return Le16(at) | Le16(at + 2) << 16; }

 private:
  const uint8_t* data_;
  size_t size_;
  bool ok_ = true;
};

bool Png(Bytes& b, HeaderSize& s) {
  // The signature, then IHDR: length, type, width and height.
  s.width = b.Be32(16);
  s.height = b.Be32(20);
  return b.ok();
}

bool Jpeg(Bytes& b, HeaderSize& s) {
  size_t at = 2;
  while (b.ok()) {
    if (b.At(at) != 0xFF) return false;
    const uint32_t marker = b.At(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // Markers without a length: the restarts, SOI, TEM.
    if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the scan
    // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      s.height = b.Be16(at + 5);
      s.width = b.Be16(at + 7);
      return b.ok();
    }
    at += 2 + b.Be16(at + 2);
  }
  return false;
}

bool Gif(Bytes& b, HeaderSize& s) {
  s.width = b.Le16(6);
  s.height = b.Le16(8);
  const uint32_t flags = b.At(10);
  size_t at = 13;
  if (flags & 0x80) at += 3u << ((flags & 7) + 1);
  while (b.ok()) {
    const uint32_t block = b.At(at);
    if (block == 0x2C) {  // the first image's descriptor
      s.width = std::max<int64_t>(s.width, b.Le16(at + 5));
      s.height = std::max<int64_t>(s.height, b.Le16(at + 7));
      return b.ok();
    }
    if (block != 0x21) return false;
    at += 2;  // the introducer and the label, then sub-blocks to an empty one
    for (uint32_t n = b.At(at); b.ok() && n != 0; n = b.At(at)) at += n + 1;
    ++at;
  }
  return false;
}

bool Webp(Bytes& b, HeaderSize& s) {
  // RIFF, its size, WEBP, then the first chunk's name and size.
  const uint32_t chunk = b.Be32(12);
  constexpr uint32_t kVp8 = 0x56503820, kVp8l = 0x5650384C, kVp8x = 0x56503858;
  if (chunk == kVp8) {
    // The frame tag (3 bytes), the start code (3), then 14 bits of each
    // side and 2 of scale.
    s.width = b.Le16(26) & 0x3FFF;
    s.height = b.Le16(28) & 0x3FFF;
  } else if (chunk == kVp8l) {
    // The signature byte 2Fh, then 14 bits of width - 1 and of height - 1.
    const uint32_t bits = b.Le32(21);
    s.width = (bits & 0x3FFF) + 1;
    s.height = (bits >> 14 & 0x3FFF) + 1;
  } else if (chunk == kVp8x) {
    // Flags (4 bytes), then 24 bits of canvas width - 1 and height - 1.
    s.width = int64_t{b.Le24(24)} + 1;
    s.height = int64_t{b.Le24(27)} + 1;
  } else {
    return false;
  }
  return b.ok();
}

bool Bmp(Bytes& b, HeaderSize& s) {
  if (b.Le32(14) == 12) {  // the OS/2 header: 16-bit sides
    s.width = b.Le16(18);
    s.height = b.Le16(20);
  } else {
    s.width = static_cast<int32_t>(b.Le32(18));
    s.height = std::llabs(static_cast<int32_t>(b.Le32(22)));
  }
  return b.ok();
}

bool Tga(Bytes& b, HeaderSize& s) {
  // The ID's length, the colour map's type, the image type, the colour
  // map's first entry, length and bits, the origin, then the sides.
  s.width = b.Le16(12);
  s.height = b.Le16(14);
  return b.ok();
}

}  // namespace

HeaderSize ReadHeaderSize(const uint8_t* data, size_t size, const std::string& name) {
  HeaderSize s;
  // The signatures need only the first bytes.
  const std::vector<uint8_t> head(data, data + std::min<size_t>(size, 16));
  s.format = decode::GuessFormat(head, name);
  if (s.format == nullptr) return s;
  Bytes b(data, size);
  switch (s.format->id) {
    case decode::FormatId::kPng: s.known = Png(b, s); break;
    case decode::FormatId::kJpeg: s.known = Jpeg(b, s); break;
    case decode::FormatId::kGif: s.known = Gif(b, s); break;
    case decode::FormatId::kWebp: s.known = Webp(b, s); break;
    case decode::FormatId::kBmp: s.known = Bmp(b, s); break;
    case decode::FormatId::kTga: s.known = Tga(b, s); break;
    case decode::FormatId::kPcx: break;
  }
  return s;
}

}  // namespace web
