#include "decode/exif.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <vector>

namespace decode {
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

// Where the EXIF data of a PNG's or a WebP's chunk is: the TIFF structure,
// in WebP sometimes after "Exif\0\0". Empty when the file has no such
// chunk within its bytes.
struct Chunk {
  size_t at = 0, length = 0;
};
Chunk ExifChunk(const uint8_t* d, size_t size) {
  if (size >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) {
    // Chunks: length (big-endian), type, data, CRC.
    size_t at = 8;
    while (size - at >= 12) {
      const uint32_t length = Big32(d + at);
      if (length > size - at - 12) break;
      if (std::memcmp(d + at + 4, "eXIf", 4) == 0) return {at + 8, length};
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
      if (std::memcmp(d + at, "EXIF", 4) == 0) return {at + 8, length};
      // The padding byte of an odd chunk may be missing at the file's end.
      at += 8 + static_cast<size_t>(length);
      if (length & 1) at += at < size ? 1 : 0;
    }
  }
  return {};
}

// Loads into exif what libexif takes: a JPEG, which it searches itself
// from the start of the file, or "Exif\0\0" and the TIFF structure. False
// when the file holds no EXIF data.
bool Load(ExifData* exif, const uint8_t* d, size_t size) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
    exif_data_load_data(exif, d, static_cast<unsigned int>(size));
    return true;
  }
  const Chunk chunk = ExifChunk(d, size);
  if (chunk.length == 0) return false;
  const uint8_t* at = d + chunk.at;
  if (chunk.length >= 6 && std::memcmp(at, kHeader, 6) == 0) {
    exif_data_load_data(exif, at, static_cast<unsigned int>(chunk.length));
    return true;
  }
  std::vector<uint8_t> block(kHeader, kHeader + 6);
  block.insert(block.end(), at, at + chunk.length);
  exif_data_load_data(exif, block.data(), static_cast<unsigned int>(block.size()));
  return true;
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
  std::unique_ptr<ExifData, ExifFree> exif(exif_data_new());
  if (!exif || !Load(exif.get(), data, size)) return 1;
  // IFD 0 describes the main picture; IFD 1, the thumbnail, may differ.
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
      entry->size < 2) {
    return 1;
  }
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

}  // namespace decode
