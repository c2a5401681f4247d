/*
 * Compares a file's first bytes with fixed signatures, the first match deciding, and falls back on
 * the path's ending only when none fits.
 */
#include "decode/format.h"

#include <cstring>

#include "host/path_name.h"

namespace decode {
namespace {

// The size is tested first, so a file shorter than at + length is no match and memcmp stays within
// the bytes.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text, size_t length) {
  return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

}  // namespace

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"PNG", "png"}, {"JPEG", "jpg"}, {"GIF", "gif"}, {"BMP", "bmp"},
      {"WebP", "webp"}, {kPcxName, "pcx"}, {"TGA", "tga"},
  };
  return formats;
}

const char* FormatOf(const std::vector<uint8_t>& bytes, const std::string& path) {
  if (StartsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
  if (StartsWith(bytes, 0, "\xff\xd8\xff", 3)) return "JPEG";
  if (StartsWith(bytes, 0, "GIF87a", 6) || StartsWith(bytes, 0, "GIF89a", 6)) return "GIF";
  if (StartsWith(bytes, 0, "BM", 2)) return "BMP";
  // RIFF opens other kinds of file too, such as WAV, so the type at byte 8 decides.
  if (StartsWith(bytes, 0, "RIFF", 4) && StartsWith(bytes, 8, "WEBP", 4)) return "WebP";
  // Every PCX file begins with the manufacturer byte 10 (ZSoft's).
  if (StartsWith(bytes, 0, "\x0a", 1)) return kPcxName;
  if (host::HasSuffix(path, ".tga") && !bytes.empty()) return "TGA";
  return nullptr;
}

}  // namespace decode
