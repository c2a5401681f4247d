#include "decode/decoders.h"

namespace decode {

void Refuse(const std::string& reason) { throw Refusal{reason}; }

void RefuseTruncated(FormatId format) {
  Refuse(std::string("the ") + FormatById(format).name +
         " ends early, before its last pixel (a picture cut short is not read)");
}

void CheckSize(FormatId format, int64_t width, int64_t height) {
  const Format& f = FormatById(format);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1) Refuse(std::string("a ") + f.name + " of no pixels (" + size + ")");
  if (width > f.limits.side || height > f.limits.side || width * height > f.limits.pixels) {
    Refuse(std::string("a ") + f.name + " of " + size + " pixels, over the limit of " +
           std::to_string(f.limits.pixels / 1'000'000) + " megapixels and " +
           std::to_string(f.limits.side) + " pixels a side");
  }
}

}  // namespace decode
