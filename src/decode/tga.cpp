// TGA, read row by row: colour-mapped, true-colour and grey pictures, raw or
// run-length coded, stored from the bottom or from the top.
#include <cstring>

#include "decode/decoders.h"
#include "decode/shrink.h"

namespace decode {
namespace {

// Decodes a TGA in one forward pass over a single Reader. ReadHeader checks the header, expands
// the colour map to R, G, B, A and leaves the Reader at the first pixel, where Pixels carries on,
// so nothing else may read in between. DecodeTga pulls one stored pixel at a time, places it in a
// row buffer and hands each full row to a Shrinker, so the full-size picture is never held as
// RGBA.
struct Header {
  int type, width, height, bits, alpha_bits;
  bool top_down, right_to_left;
  int map_first;
  std::vector<uint8_t> map;  // its entries as R, G, B, A
};

// One stored pixel of 15, 16, 24 or 32 bits (B, G, R, A) as R, G, B, A.
void ColourOf(const uint8_t* p, int bits, bool alpha, uint8_t* out) {
  if (bits == 15 || bits == 16) {
    const int v = p[0] | p[1] << 8;
    out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
    out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
    out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
    // The top bit counts as alpha only in a 16-bit pixel whose caller asks for alpha: 0x7C00 is
    // then red but transparent, and without alpha it is opaque red.
    out[3] = bits == 16 && alpha && !(v & 0x8000) ? 0 : 255;
    return;
  }
  out[0] = p[2], out[1] = p[1], out[2] = p[0];
  out[3] = bits == 32 && alpha ? p[3] : 255;
}

Header ReadHeader(Reader& r) {
  const uint8_t id_length = r.U8(), map_type = r.U8();
  Header h{};
  h.type = r.U8();
  h.map_first = r.Le16();
  const int map_length = r.Le16(), map_bits = r.U8();
  r.Take(4);  // the origin on the screen
  const int width = r.Le16(), height = r.Le16();
  h.bits = r.U8();
  const uint8_t descriptor = r.U8();
  h.alpha_bits = descriptor & 15;
  h.right_to_left = descriptor & 0x10;
  h.top_down = descriptor & 0x20;
  // Runs before any buffer is sized from the width and height.
  CheckSize(FormatId::kTga, width, height);
  h.width = width;
  h.height = height;
  // The id field lies between the 18 fixed bytes and the colour map, so it must be skipped even
  // though its text is unused.
  r.Take(id_length);
  // Run-length types differ from the raw ones by 8, which the mask drops: 10 & 7 is 2, true
  // colour.
  const int kind = h.type & 7;  // 1 colour-mapped, 2 true colour, 3 grey
  const bool known = (kind == 1 && h.bits == 8 && map_type == 1) ||
                     (kind == 2 && (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                     (kind == 3 && h.bits == 8);
  // The map's depth matters even for a true-colour picture, because its map still has to be read
  // past to reach the pixels.
  if (!known || (map_type == 1 && map_bits != 15 && map_bits != 16 && map_bits != 24 &&
                 map_bits != 32)) {
    Refuse("a TGA of type " + std::to_string(h.type) + " with " + std::to_string(h.bits) +
           " bits a pixel, not one read here");
  }
  if (map_type == 1) {
    // Rounded up to whole bytes: 15 bits take 2.
    const int entry = (map_bits + 7) / 8;
    h.map.assign(static_cast<size_t>(map_length) * 4, 0);
    for (int i = 0; i < map_length; ++i) ColourOf(r.Take(entry), map_bits, map_bits == 32, &h.map[4 * i]);
  }
  return h;
}

// The pixels in their stored order, raw or in run-length packets that may
// run on from one row into the next.
class Pixels {
 public:
  Pixels(Reader& r, const Header& h) : r_(r), bytes_((h.bits + 7) / 8), rle_(h.type >= 9) {}
  const uint8_t* Next() {
    if (!rle_) return r_.Take(bytes_);
    if (left_ == 0) {
      const uint8_t packet = r_.U8();
      // 0x83 stands for one stored pixel used 4 times, 0x02 for 3 pixels stored one after another.
      left_ = (packet & 0x7F) + 1;
      repeat_ = packet & 0x80;
      if (repeat_) pixel_ = r_.Take(bytes_);
    }
    --left_;
    return repeat_ ? pixel_ : r_.Take(bytes_);
  }

 private:
  Reader& r_;
  size_t bytes_;
  bool rle_;
  int left_ = 0;
  bool repeat_ = false;
  const uint8_t* pixel_ = nullptr;
};

}  // namespace

Decoded DecodeTga(const uint8_t* data, size_t size) {
  Reader r(data, size, FormatId::kTga);
  const Header h = ReadHeader(r);
  const bool indexed = (h.type & 7) == 1;
  std::vector<uint8_t> palette;
  if (indexed) {
    palette.assign(768, 0);
    for (int i = 0; i < 256; ++i) {
      // The map may start above index 0: with map_first 16, index 20 is entry 4. Indices outside
      // the map stay black here, as opaque_black makes them in the rows.
      const int entry = i - h.map_first;
      if (entry >= 0 && static_cast<size_t>(entry) * 4 < h.map.size()) {
        std::memcpy(&palette[3 * i], &h.map[4 * entry], 3);
      }
    }
  }
  Shrinker shrinker(h.width, h.height, ShrinkFactor(h.width, h.height), indexed, !h.top_down);
  std::vector<uint8_t> rgba(static_cast<size_t>(h.width) * 4), indices(h.width);
  const uint8_t opaque_black[4] = {0, 0, 0, 255};
  Pixels pixels(r, h);
  for (int y = 0; y < h.height; ++y) {
    for (int i = 0; i < h.width; ++i) {
      // Pixels are taken in stored order either way; only their place in the row is mirrored.
      const int x = h.right_to_left ? h.width - 1 - i : i;
      const uint8_t* p = pixels.Next();
      uint8_t* out = &rgba[4 * x];
      if (indexed) {
        indices[x] = p[0];
        const int entry = p[0] - h.map_first;
        const bool mapped = entry >= 0 && static_cast<size_t>(entry) * 4 < h.map.size();
        const uint8_t* colour = mapped ? &h.map[4 * entry] : opaque_black;
        PutColour(out, colour, colour[3]);
      } else if ((h.type & 7) == 3) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
      } else {
        // A 32-bit picture that declares no alpha bits comes out opaque, its fourth byte ignored.
        ColourOf(p, h.bits, h.alpha_bits > 0, out);
      }
    }
    shrinker.AddRow(rgba.data(), indexed ? indices.data() : nullptr);
  }
  return shrinker.Finish(palette);
}

}  // namespace decode
