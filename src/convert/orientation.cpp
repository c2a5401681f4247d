#include "convert/orientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace convert {
namespace {

struct ExifFree {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t Little32(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The bytes that libexif takes: "Exif\0\0" and the TIFF structure. A JPEG
// it searches itself, from the start of the file; PNG and WebP hold the TIFF
// structure in a chunk, WebP sometimes after the same six bytes.
std::vector<uint8_t> ExifBlock(const std::vector<uint8_t>& file) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  const size_t size = file.size();
  const uint8_t* d = file.data();
  if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return file;
  auto with_header = [&](size_t at, size_t length) {
    const bool has_header = length >= 6 && std::memcmp(d + at, kHeader, 6) == 0;
    const size_t header = has_header ? 0 : 6;
    std::vector<uint8_t> block(header + length);
    std::memcpy(block.data(), kHeader, header);
    std::memcpy(block.data() + header, d + at, length);
    return block;
  };
  if (size >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) {
    // Chunks: length (big-endian), type, data, CRC.
    size_t at = 8;
    while (size - at >= 12) {
      const uint32_t length = Big32(d + at);
      if (length > size - at - 12) break;
      if (std::memcmp(d + at + 4, "eXIf", 4) == 0) return with_header(at + 8, length);
      at += 12 + length;
    }
    return {};
  }
  if (size >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
    // Chunks: type, length (little-endian), data padded to an even length.
    size_t at = 12;
    while (size - at >= 8) {
      const uint32_t length = Little32(d + at + 4);
      if (length > size - at - 8) break;
      if (std::memcmp(d + at, "EXIF", 4) == 0) return with_header(at + 8, length);
      // The padding byte of an odd chunk may be missing at the file's end.
      at += 8 + static_cast<size_t>(length);
      if (length & 1) at += at < size ? 1 : 0;
    }
  }
  return {};
}

// Where the pixel of the upright picture at (x, y) comes from in the
// stored one of width w and height h.
struct Source {
  int x, y;
};
Source SourceOf(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
  }
}

template <int kBytes>
std::vector<uint8_t> Turned(const uint8_t* stored, int orientation, int w, int h, int out_w,
                            int out_h) {
  std::vector<uint8_t> out(static_cast<size_t>(out_w) * out_h * kBytes);
  uint8_t* to = out.data();
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x, to += kBytes) {
      const Source s = SourceOf(orientation, x, y, w, h);
      std::memcpy(to, stored + (static_cast<size_t>(s.y) * w + s.x) * kBytes, kBytes);
    }
  }
  return out;
}

}  // namespace

int ExifOrientation(const std::vector<uint8_t>& file) {
  const std::vector<uint8_t> block = ExifBlock(file);
  if (block.empty()) return 1;
  std::unique_ptr<ExifData, ExifFree> exif(exif_data_new());
  if (!exif) return 1;
  exif_data_load_data(exif.get(), block.data(), static_cast<unsigned int>(block.size()));
  // IFD 0 describes the main picture; IFD 1, the thumbnail, may differ.
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
      entry->size < 2) {
    return 1;
  }
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

void TurnUpright(decode::Decoded& picture, int orientation) {
  if (orientation < 2 || orientation > 8) return;
  const int w = picture.width, h = picture.height;
  const bool swap = orientation >= 5;
  const int out_w = swap ? h : w, out_h = swap ? w : h;
  picture.rgba = Turned<4>(picture.rgba.data(), orientation, w, h, out_w, out_h);
  if (picture.indexed) {
    picture.indices = Turned<1>(picture.indices.data(), orientation, w, h, out_w, out_h);
  }
  picture.width = out_w;
  picture.height = out_h;
  if (swap) std::swap(picture.picture_width, picture.picture_height);
}

}  // namespace convert
