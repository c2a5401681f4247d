// PCX of any kind that paint programs wrote: 8 bits in one plane with the
// 256-colour palette at the end, 24 bits in three planes (32 in four), and
// the 2-, 4-, 8- and 16-colour kinds of CGA and EGA, read row by row.
#include <cstring>

#include "decode/decoders.h"
#include "decode/shrink.h"
#include "pcx/pcx_format.h"

namespace decode {
namespace {

// The marker and the 256-colour palette at the end of an 8-bit PCX.
constexpr size_t kMarkedPaletteSize = 1 + PcxPaletteSize;

struct Header {
  int width, height, bits, planes, bytes_per_line;
};

Header ReadHeader(Reader& r) {
  const uint8_t* p = r.Take(PcxHeaderSize);
  auto le16 = [&](int at) { return p[at] | p[at + 1] << 8; };
  const int64_t width = int64_t{le16(PcxXmaxAt)} - le16(PcxXminAt) + 1;
  const int64_t height = int64_t{le16(PcxYmaxAt)} - le16(PcxYminAt) + 1;
  CheckSize(FormatId::kPcx, width, height);
  Header h{static_cast<int>(width), static_cast<int>(height), p[PcxBitsPerPixelAt],
           p[PcxNPlanesAt], le16(PcxBytesPerLineAt)};
  const bool known = (h.bits == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4)) ||
                     (h.bits == 1 && h.planes >= 1 && h.planes <= 4) ||
                     ((h.bits == 2 || h.bits == 4) && h.planes == 1);
  if (!known) {
    Refuse("a PCX of " + std::to_string(h.bits) + " bits in " + std::to_string(h.planes) +
           " planes, not one read here");
  }
  if (int64_t{h.bytes_per_line} * 8 < int64_t{h.width} * h.bits) {
    Refuse("a PCX whose rows are shorter than its width");
  }
  return h;
}

// The palette of an indexed PCX: the 256 colours after the marker at the
// end for 8 bits, black and white for one bit, else the header's 16.
std::vector<uint8_t> PaletteOf(const Header& h, const uint8_t* data, size_t size) {
  std::vector<uint8_t> palette(PcxPaletteSize, 0);
  if (h.bits == 8) {
    if (size >= PcxHeaderSize + kMarkedPaletteSize &&
        data[size - kMarkedPaletteSize] == PaletteMarker) {
      std::memcpy(palette.data(), data + size - PcxPaletteSize, PcxPaletteSize);
    } else {
      for (int i = 0; i < PcxPaletteSize; ++i) palette[i] = static_cast<uint8_t>(i / 3);
    }
  } else if (h.bits == 1 && h.planes == 1) {
    palette[3] = palette[4] = palette[5] = 255;
  } else {
    std::memcpy(palette.data(), data + PcxColormapAt, 48);
  }
  return palette;
}

// The run-length decoder: a run may go on past the end of a row.
class Runs {
 public:
  explicit Runs(Reader& r) : r_(r) {}
  void Fill(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n;) {
      if (left_ == 0) {
        const uint8_t b = r_.U8();
        if ((b & PcxRunFlags) == PcxRunFlags) {
          left_ = b & ~PcxRunFlags;
          value_ = r_.U8();
        } else {
          left_ = 1;
          value_ = b;
        }
        continue;
      }
      const size_t count = std::min(n - i, left_);
      std::memset(out + i, value_, count);
      i += count;
      left_ -= count;
    }
  }

 private:
  Reader& r_;
  size_t left_ = 0;
  uint8_t value_ = 0;
};

}  // namespace

Decoded DecodePcx(const uint8_t* data, size_t size) {
  Reader r(data, size, FormatId::kPcx);
  const Header h = ReadHeader(r);
  const bool indexed = h.planes == 1 || h.bits == 1;
  const std::vector<uint8_t> palette = indexed ? PaletteOf(h, data, size) : std::vector<uint8_t>{};
  Shrinker shrinker(h.width, h.height, ShrinkFactor(h.width, h.height), indexed);
  std::vector<uint8_t> line(static_cast<size_t>(h.bytes_per_line) * h.planes);
  std::vector<uint8_t> rgba(static_cast<size_t>(h.width) * 4), indices(h.width);
  Runs runs(r);
  for (int y = 0; y < h.height; ++y) {
    runs.Fill(line.data(), line.size());
    for (int x = 0; x < h.width; ++x) {
      uint8_t* out = &rgba[4 * x];
      if (!indexed) {
        for (int c = 0; c < 3; ++c) out[c] = line[static_cast<size_t>(c) * h.bytes_per_line + x];
        out[3] = h.planes == 4 ? line[3 * static_cast<size_t>(h.bytes_per_line) + x] : 255;
        continue;
      }
      int index = 0;
      if (h.bits == 1) {
        for (int plane = 0; plane < h.planes; ++plane) {
          const uint8_t b = line[static_cast<size_t>(plane) * h.bytes_per_line + x / 8];
          index |= ((b >> (7 - x % 8)) & 1) << plane;
        }
      } else {
        const int per_byte = 8 / h.bits;
        index = (line[x / per_byte] >> (8 - h.bits * (x % per_byte + 1))) & ((1 << h.bits) - 1);
      }
      indices[x] = static_cast<uint8_t>(index);
      PutColour(out, &palette[3 * index], 255);
    }
    shrinker.AddRow(rgba.data(), indexed ? indices.data() : nullptr);
  }
  return shrinker.Finish(palette);
}

}  // namespace decode
