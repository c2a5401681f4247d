// PNG through libpng, with its limits on the picture's size and on the
// memory that one chunk may take, read from memory by a reader that stops
// the decode at the file's end instead of handing libpng nothing.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "decode/exif.h"
#include "decode/decoders.h"
#include "decode/shrink.h"

namespace decode {
namespace {

// The most memory one chunk that libpng keeps may take; a larger one is
// skipped.
constexpr png_alloc_size_t kChunkBytes = png_alloc_size_t{8} << 20;

// Everything with a destructor lives here, outside the frames that a
// longjmp from libpng leaves.
struct Context {
  const uint8_t* data;
  size_t size;
  size_t pos = 8;  // after the signature, which GuessFormat has seen
  bool truncated = false;
  bool out_of_memory = false;  // a malloc failed: the child's limit
  char error[200] = "";
  std::vector<uint8_t> image;  // an interlaced picture whole, its rows 4 * width
  std::vector<uint8_t> row, rgba;
  std::vector<uint8_t> palette;  // 256 entries of R, G, B, A
  std::optional<Shrinker> shrinker;
};

Context& ContextOf(png_structp png) { return *static_cast<Context*>(png_get_io_ptr(png)); }

void ReadData(png_structp png, png_bytep out, size_t n) {
  Context& c = ContextOf(png);
  if (n > c.size - c.pos) {
    c.truncated = true;
    png_error(png, "ends early");
  }
  std::memcpy(out, c.data + c.pos, n);
  c.pos += n;
}

void OnError(png_structp png, png_const_charp message) {
  Context* c = static_cast<Context*>(png_get_error_ptr(png));
  std::strncpy(c->error, message, sizeof c->error - 1);
  png_longjmp(png, 1);
}

// libpng's own allocations: rows, zlib's state, a chunk's data. None is
// larger than this for a picture within the limits; a chunk that claims
// more (libpng only warns of it) is then skipped unread.
constexpr png_alloc_size_t kLargestAllocation = png_alloc_size_t{16} << 20;

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  if (size > kLargestAllocation) return nullptr;
  void* p = std::malloc(size);
  if (p == nullptr) static_cast<Context*>(png_get_mem_ptr(png))->out_of_memory = true;
  return p;
}

void Release(png_structp, png_voidp p) { std::free(p); }

// Warnings are of things that do not keep the picture from being read (a
// bad ICC profile, a chunk's CRC): nothing for the user.
void OnWarning(png_structp, png_const_charp) {}

void PaletteOf(png_structp png, png_infop info, Context& c) {
  c.palette.assign(256 * 4, 0);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
  for (int i = 0; i < 256; ++i) {
    if (i < count) {
      c.palette[4 * i] = colours[i].red;
      c.palette[4 * i + 1] = colours[i].green;
      c.palette[4 * i + 2] = colours[i].blue;
    }
    c.palette[4 * i + 3] = i < alphas ? alpha[i] : 255;
  }
}

// Only trivially destructible locals: libpng's errors longjmp out of here.
void Read(png_structp png, png_infop info, Context& c) {
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  CheckSize(FormatId::kPng, width, height);
  const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    png_set_packing(png);
    PaletteOf(png, info, c);
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  c.shrinker.emplace(w, h, ShrinkFactor(w, h), indexed);
  c.rgba.resize(static_cast<size_t>(w) * 4);
  if (passes > 1) {
    // Adam7 spreads each row over seven passes: the picture is held whole.
    c.image.resize(row_bytes * h);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < h; ++y) png_read_row(png, &c.image[row_bytes * y], nullptr);
    }
  } else {
    c.row.resize(row_bytes);
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = passes > 1 ? &c.image[row_bytes * y] : c.row.data();
    if (passes == 1) png_read_row(png, row, nullptr);
    if (!indexed) {
      c.shrinker->AddRow(row);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const uint8_t* entry = &c.palette[4 * row[x]];
      PutColour(&c.rgba[4 * x], entry, entry[3]);
    }
    c.shrinker->AddRow(c.rgba.data(), row);
  }
}

// The orientation in the eXIf chunk, before or after the picture data.
int Orientation(png_structp png, png_infop info) {
  png_uint_32 size = 0;
  png_bytep block = nullptr;
  if (!png_get_eXIf_1(png, info, &size, &block)) return 1;
  return ExifOrientation(block, size);
}

// libpng's two structures, released however the decode ends.
struct Structs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Structs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

}  // namespace

Decoded DecodePng(const uint8_t* data, size_t size) {
  Context c;
  c.data = data;
  c.size = size;
  Structs s;
  s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &c, OnError, OnWarning, &c,
                                   Allocate, Release);
  if (s.png != nullptr) s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) throw std::bad_alloc();
  png_structp png = s.png;
  // A longjmp comes back to this frame, whose objects stay as they are.
  if (setjmp(png_jmpbuf(png))) {
    if (c.truncated) RefuseTruncated(FormatId::kPng);
    // The child's answer then names the limit that was met.
    if (c.out_of_memory) throw std::bad_alloc();
    Refuse(std::string("not a readable PNG: ") + c.error);
  }
  png_set_read_fn(png, &c, ReadData);
  png_set_sig_bytes(png, 8);
  const int side = FormatById(FormatId::kPng).limits.side;
  png_set_user_limits(png, side, side);
  png_set_chunk_malloc_max(png, kChunkBytes);
  png_set_chunk_cache_max(png, 100);
  // Every chunk but IHDR, PLTE, tRNS, IDAT, IEND and eXIf is skipped
  // unread: nothing here looks at text, profiles or the rest, and a zTXt
  // chunk of a few kilobytes inflates to megabytes. eXIf, handled by libpng
  // itself again, holds the orientation (and is never compressed).
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static const png_byte kExif[] = "eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kExif, 1);
  // A bad CRC on a critical chunk ends the decode; an ancillary chunk with
  // one is dropped.
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
  Read(png, s.info, c);
  // An eXIf chunk may also follow the picture data, where libpng reads it
  // with the chunks up to IEND; what goes wrong after the last pixel
  // (a file cut short there) leaves the picture as it is.
  if (setjmp(png_jmpbuf(png)) == 0) png_read_end(png, s.info);
  std::vector<uint8_t> palette;
  if (!c.palette.empty()) {
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), &c.palette[4 * i], &c.palette[4 * i + 3]);
  }
  Decoded out = c.shrinker->Finish(std::move(palette));
  out.orientation = Orientation(png, s.info);
  return out;
}

}  // namespace decode
