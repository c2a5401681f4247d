// libFuzzer target: the converter's whole decode path, from a file's bytes
// to the 320x200 frame of the pics.d it makes: the format by its signature,
// the check of the size, the format's decoder with shrink-on-load, the turn
// upright by the file's EXIF orientation, and the conversion by brightness,
// and by index for a picture with a palette. The
// decoders run in this process here, not in the limited child that
// DecodePicture starts, so that AddressSanitizer sees each of their faults
// and libFuzzer's -rss_limit_mb and -timeout stand for the child's limits.
//
// Input: one byte of choices, then the file. Bit 0 names the file *.tga
// (TGA has no signature), bit 1 chooses --fill, bit 2 --map index for a
// picture with a palette.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/convert.h"
#include "convert/orientation.h"
#include "convert/pcx_file.h"
#include "decode/decoders.h"
#include "decode/shrink.h"
#include "pcx/pcx.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "decode_fuzz: contract broken: %s\n", what);
  std::abort();
}

// What a decoder promises of a picture it gives.
void CheckDecoded(const decode::Decoded& d) {
  Check(d.width >= 1 && d.height >= 1, "a picture has pixels");
  Check(int64_t{d.width} * d.height <= decode::kMaxHeldPixels, "a reduced picture stays small");
  Check(d.picture_width >= d.width && d.picture_height >= d.height, "reduced, never enlarged");
  Check(int64_t{d.picture_width} * d.picture_height <= decode::kMaxPixels,
        "the picture is within the limit");
  Check(d.rgba.size() == static_cast<size_t>(d.width) * d.height * 4, "RGBA for every pixel");
  if (d.indexed) {
    Check(d.indices.size() == static_cast<size_t>(d.width) * d.height, "an index for every pixel");
    Check(d.palette.size() == 768, "a palette of 256 colours");
  }
}

void CheckConverted(const convert::Converted& c) {
  Check(c.pcx.size() >= PcxFixedSize && c.pcx.size() <= PcxFixedSize + convert::kMaxCompressed,
        "a pics.d that the show's loader takes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const std::string path = (data[0] & 1) ? "fuzz.tga" : "fuzz";
  const std::vector<uint8_t> file(data + 1, data + size);
  const decode::Format* format = decode::GuessFormat(file, path);
  if (format == nullptr) return 0;
  const decode::Decoder decoder = format->decoder;
  decode::Decoded d;
  try {
    d = decoder(file.data(), file.size());
  } catch (const decode::Refusal& r) {
    Check(!r.reason.empty() && r.reason.find('\n') == std::string::npos,
          "a refusal is one line");
    return 0;
  }
  CheckDecoded(d);
  Check(d.orientation >= 1 && d.orientation <= 8, "an orientation of the eight");
  convert::TurnUpright(d);
  CheckDecoded(d);
  const convert::OriginalSize size_of{d.picture_width, d.picture_height};
  const convert::Fit fit = (data[0] & 2) ? convert::Fit::kFill : convert::Fit::kInside;
  if ((data[0] & 4) && d.indexed) {
    CheckConverted(
        convert::FromIndexed(d.indices.data(), d.width, d.height, d.palette.data(), fit, size_of));
  } else {
    CheckConverted(convert::FromRgba(d.rgba.data(), d.width, d.height, fit, size_of));
  }
  return 0;
}
