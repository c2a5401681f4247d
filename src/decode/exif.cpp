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

constexpr uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

int ExifOrientation(const uint8_t* block, size_t size) {
  if (block == nullptr || size == 0) return 1;
  // libexif takes "Exif\0\0" and the TIFF structure (or a whole JPEG,
  // which no caller gives it).
  std::vector<uint8_t> prefixed;
  if (size < 6 || std::memcmp(block, kHeader, 6) != 0) {
    prefixed.assign(kHeader, kHeader + 6);
    prefixed.insert(prefixed.end(), block, block + size);
    block = prefixed.data();
    size = prefixed.size();
  }
  std::unique_ptr<ExifData, ExifFree> exif(exif_data_new());
  if (!exif) return 1;
  exif_data_load_data(exif.get(), block, static_cast<unsigned int>(size));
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
