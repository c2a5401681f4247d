// BMP, read here row by row: Windows' and OS/2's headers, 1 to 32 bits a
// pixel, bit fields, and run-length coding of 4 and 8 bits.
#include <algorithm>
#include <climits>
#include <cstring>

#include "decode/decoders.h"
#include "decode/shrink.h"

namespace decode {
namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct Header {
  uint32_t data_offset = 0;
  int width = 0, height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t compression = kRgb;
  // A mask of 0 stands for an absent channel, which AddStored turns into 0 for a colour and 255
  // for alpha.
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  // Empty above 8 bits. Otherwise it has its full length even when the file gives fewer entries,
  // so an index up to 255 stays inside it and a missing entry is black.
  std::vector<uint8_t> palette;      // 768 bytes of R, G, B
};

// One channel of a bit-field pixel, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    // A mask without a set bit would keep the loop below from ending; max stays 0, which Of takes
    // for an absent channel.
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    max = mask >> shift;
  }
  uint8_t Of(uint32_t pixel, uint8_t absent) const {
    if (max == 0) return absent;
    // Scales 0..max to 0..255, rounded to the nearest: for mask 0x7C00, max is 31, and a field of
    // 16 gives (16 * 255 + 15) / 31 = 132. The product needs 64 bits when a mask is wide.
    return static_cast<uint8_t>((uint64_t{(pixel & mask) >> shift} * 255 + max / 2) / max);
  }
};

Header ReadHeader(Reader& r) {
  Header h;
  r.Seek(10);
  h.data_offset = r.Le32();
  const uint32_t header_size = r.Le32();
  int64_t width = 0, height = 0;
  // OS/2 1.x: 16-bit sizes, and a palette of three bytes an entry.
  const bool os2 = header_size == 12;
  if (os2) {
    width = r.Le16();
    height = r.Le16();
    r.Le16();
    h.bits = r.Le16();
  } else if (header_size >= 40 && header_size <= 124) {
    width = static_cast<int32_t>(r.Le32());
    height = static_cast<int32_t>(r.Le32());
    r.Le16();
    h.bits = r.Le16();
    h.compression = r.Le32();
    r.Seek(14 + 32);
    const uint32_t colours = r.Le32();
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
      r.Seek(14 + 40);
      const int count = header_size >= 56 || h.compression == kAlphaBitFields ? 4 : 3;
      for (int i = 0; i < count; ++i) h.masks[i] = r.Le32();
    } else if (h.bits == 16) {
      h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (h.bits == 32) {
      h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
    }
    if (h.bits <= 8) {
      // A count of 0 or over 256 gives way to the full palette of the depth, 16 entries at 4 bits,
      // which also keeps the writes below inside the 768 bytes.
      const uint32_t count = colours == 0 || colours > 256u ? 1u << h.bits : colours;
      r.Seek(14 + header_size + (h.compression == kBitFields && header_size == 40 ? 12 : 0));
      h.palette.assign(768, 0);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = r.Take(4);
        h.palette[3 * i] = p[2], h.palette[3 * i + 1] = p[1], h.palette[3 * i + 2] = p[0];
      }
    }
  } else {
    Refuse("a BMP with a header of " + std::to_string(header_size) + " bytes, not one read here");
  }
  if (os2 && h.bits <= 8) {
    h.palette.assign(768, 0);
    for (int i = 0; i < (1 << h.bits); ++i) {
      const uint8_t* p = r.Take(3);
      h.palette[3 * i] = p[2], h.palette[3 * i + 1] = p[1], h.palette[3 * i + 2] = p[0];
    }
  }
  h.top_down = height < 0;
  // The lowest 32-bit height has no positive counterpart in an int; it is passed as 0, a size of
  // no pixels, and so refused before the casts below.
  CheckSize(FormatId::kBmp, width, height == INT32_MIN ? 0 : std::abs(height));
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(std::abs(height));
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  const bool known_bits = h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8 ||
                          h.bits == 16 || h.bits == 24 || h.bits == 32;
  const bool fits = h.compression == kRgb || (h.compression == kRle8 && h.bits == 8) ||
                    (h.compression == kRle4 && h.bits == 4) ||
                    ((h.compression == kBitFields || h.compression == kAlphaBitFields) &&
                     (h.bits == 16 || h.bits == 32));
  // Rows relies on this check: it divides 8 by bits, which must not be 0, and takes each depth
  // over 8 other than 24 for 16 or 32.
  if (!known_bits || !fits || (rle && h.top_down)) {
    Refuse("a BMP of " + std::to_string(h.bits) + " bits a pixel in compression " +
           std::to_string(h.compression) + ", not one read here");
  }
  return h;
}

// Gathers one row at a time, in the file's order, and passes it to the shrinker, which is told
// whether the rows come from the bottom. It keeps a reference to the header, which must outlive
// it.
class Rows {
 public:
  explicit Rows(const Header& h)
      : h_(h),
        indexed_(h.bits <= 8),
        shrinker_(h.width, h.height, ShrinkFactor(h.width, h.height), indexed_, !h.top_down),
        rgba_(static_cast<size_t>(h.width) * 4),
        indices_(h.width, 0) {}

  // A row of indices, with a palette.
  void AddIndices() {
    for (int x = 0; x < h_.width; ++x) {
      PutColour(&rgba_[4 * x], &h_.palette[3 * indices_[x]], 255);
    }
    shrinker_.AddRow(rgba_.data(), indices_.data());
    // ReadRle writes only the pixels that its codes name, so without this the skipped ones would
    // show the row before.
    std::fill(indices_.begin(), indices_.end(), 0);
  }
  bool done() const { return shrinker_.rows_added() == h_.height; }
  void AddStored(const uint8_t* row);
  std::vector<uint8_t>& indices() { return indices_; }
  Decoded Finish() { return shrinker_.Finish(indexed_ ? h_.palette : std::vector<uint8_t>{}); }

 private:
  const Header& h_;
  bool indexed_;
  Shrinker shrinker_;
  std::vector<uint8_t> rgba_, indices_;
};

void Rows::AddStored(const uint8_t* row) {
  if (indexed_) {
    const int per_byte = 8 / h_.bits;
    for (int x = 0; x < h_.width; ++x) {
      // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 0 gives a shift of 4
      // and x = 1 a shift of 0.
      const int shift = 8 - h_.bits * (x % per_byte + 1);
      indices_[x] = static_cast<uint8_t>((row[x / per_byte] >> shift) & ((1 << h_.bits) - 1));
    }
    AddIndices();
    return;
  }
  const Channel red(h_.masks[0]), green(h_.masks[1]), blue(h_.masks[2]), alpha(h_.masks[3]);
  for (int x = 0; x < h_.width; ++x) {
    uint8_t* out = &rgba_[4 * x];
    if (h_.bits == 24) {
      out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x], out[3] = 255;
      continue;
    }
    const uint8_t* p = row + x * (h_.bits / 8);
    const uint32_t v = h_.bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                     : uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                           uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    out[0] = red.Of(v, 0), out[1] = green.Of(v, 0), out[2] = blue.Of(v, 0);
    out[3] = alpha.Of(v, 255);
  }
  shrinker_.AddRow(rgba_.data());
}

void ReadStored(Reader& r, const Header& h, Rows& rows) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which take 16
  // bytes.
  const size_t stride = (static_cast<size_t>(h.width) * h.bits + 31) / 32 * 4;
  r.Seek(h.data_offset);
  while (!rows.done()) rows.AddStored(r.Take(stride));
}

// Run-length coded rows, from the bottom: runs, literal stretches, ends of
// rows and jumps. Pixels that the codes skip are index 0.
void ReadRle(Reader& r, const Header& h, Rows& rows) {
  r.Seek(h.data_offset);
  const bool four = h.compression == kRle4;
  int x = 0;
  auto put = [&](uint8_t index) {
    if (x < h.width) rows.indices()[x] = index;
    ++x;
  };
  // A coded row reaches the shrinker only through here. When the last row's end is not coded, the
  // loop reads on, and data that stops there is refused as cut short.
  auto next_row = [&] {
    if (!rows.done()) rows.AddIndices();
    x = 0;
  };
  while (!rows.done()) {
    const uint8_t count = r.U8(), value = r.U8();
    if (count > 0) {
      for (int i = 0; i < count && x < h.width; ++i) {
        put(four ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15) : value);
      }
    } else if (value == 0) {
      next_row();
    } else if (value == 1) {
      while (!rows.done()) next_row();
    } else if (value == 2) {
      const int dx = r.U8(), dy = r.U8();
      // Worked out before the rows are added, since next_row sets x to 0: from column 10, a jump
      // of 5 across and 2 rows ends in column 15.
      const int column = x + dx;
      for (int i = 0; i < dy && !rows.done(); ++i) next_row();
      x = column;
    } else {
      const size_t bytes = four ? (value + 1) / 2 : value;
      // Literal stretches are padded to an even number of bytes: 5 pixels of 4 bits fill 3 bytes,
      // and 4 are taken.
      const uint8_t* p = r.Take(bytes + (bytes & 1));
      for (int i = 0; i < value; ++i) {
        put(four ? static_cast<uint8_t>(i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15) : p[i]);
      }
    }
  }
}

}  // namespace

// The header comes first because Rows takes its memory by the sizes that ReadHeader has checked.
Decoded DecodeBmp(const uint8_t* data, size_t size) {
  Reader r(data, size, FormatId::kBmp);
  const Header h = ReadHeader(r);
  Rows rows(h);
  if (h.compression == kRle8 || h.compression == kRle4) {
    ReadRle(r, h, rows);
  } else {
    ReadStored(r, h, rows);
  }
  return rows.Finish();
}

}  // namespace decode
