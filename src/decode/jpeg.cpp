// JPEG through libjpeg-turbo: decoded at 1/2, 1/4 or 1/8 of its size when
// the picture is large (the library's own scaling, from the DCT
// coefficients), within a memory limit and a limit on progressive scans;
// CMYK and YCCK converted to RGB here, Adobe's inverted CMYK included.
#include <cstddef>
#include <cstdio>
// After the two above, whose types it uses.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

#include "decode/exif.h"
#include "decode/decoders.h"
#include "decode/shrink.h"

namespace decode {
namespace {

// What the decoder may allocate for itself (a progressive JPEG keeps the
// coefficients of the whole picture: 6 bytes a pixel in 4:4:4).
constexpr long kDecoderBytes = 768L << 20;
// A real progressive JPEG has ten or so scans; thousands of them cost time
// without adding a pixel.
constexpr int kMostScans = 200;

struct Context {
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool truncated = false;
  bool too_many_scans = false;
  bool out_of_memory = false;  // a malloc of libjpeg's own failed: the child's limit
  char message[JMSG_LENGTH_MAX] = "";
  std::vector<uint8_t> row;
  std::optional<Shrinker> shrinker;
};

Context& ContextOf(j_common_ptr cinfo) { return *reinterpret_cast<Context*>(cinfo->err); }

void OnError(j_common_ptr cinfo) {
  Context& c = ContextOf(cinfo);
  cinfo->err->format_message(cinfo, c.message);
  c.out_of_memory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
  std::longjmp(c.jump, 1);
}

// Warnings of corrupt data stay quiet, as viewers keep them; only the end
// of the data before the last pixel stops the decode.
void OnMessage(j_common_ptr cinfo, int level) {
  Context& c = ContextOf(cinfo);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    c.truncated = true;
    std::longjmp(c.jump, 1);
  }
}

void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMostScans) {
    ContextOf(cinfo).too_many_scans = true;
    std::longjmp(ContextOf(cinfo).jump, 1);
  }
}

// The largest of libjpeg's scales 1/8, 1/4, 1/2 and 1 that still keeps at
// least what shrinking would.
int ScaleDenominator(int width, int height) {
  const int factor = ShrinkFactor(width, height);
  int denominator = 8;
  while (denominator > factor) denominator /= 2;
  return denominator;
}

// CMYK to RGB in place, 4 bytes a pixel, alpha opaque. Adobe's files (the
// marker that Photoshop and ImageMagick write) store the inks inverted.
void CmykToRgba(uint8_t* p, int width, bool inverted) {
  for (int x = 0; x < width; ++x, p += 4) {
    const int k = inverted ? p[3] : 255 - p[3];
    for (int i = 0; i < 3; ++i) {
      const int ink = inverted ? p[i] : 255 - p[i];
      p[i] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
    p[3] = 255;
  }
}

// Only trivially destructible locals: libjpeg's errors longjmp out of here.
void Read(jpeg_decompress_struct& d, Context& c) {
  jpeg_read_header(&d, TRUE);
  CheckSize(FormatId::kJpeg, d.image_width, d.image_height);
  d.scale_num = 1;
  d.scale_denom = static_cast<unsigned>(
      ScaleDenominator(static_cast<int>(d.image_width), static_cast<int>(d.image_height)));
  const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
  d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&d);
  const int w = static_cast<int>(d.output_width), h = static_cast<int>(d.output_height);
  c.shrinker.emplace(w, h, ShrinkFactor(w, h), false);
  c.row.resize(static_cast<size_t>(w) * 4);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = c.row.data();
    if (jpeg_read_scanlines(&d, &row, 1) != 1) ERREXIT(&d, JERR_BAD_BUFFER_MODE);
    if (cmyk) CmykToRgba(row, w, d.saw_Adobe_marker);
    c.shrinker->AddRow(row);
  }
}

// The EXIF block of the first APP1 segment that holds one ("Exif\0\0" and
// the TIFF structure; XMP shares the marker), wherever it sits among the
// segments before the first scan: cameras put it first, but editors write
// a COM, DQT or another APP segment before it. libjpeg keeps the segments
// that jpeg_save_markers asked for.
int Orientation(const jpeg_decompress_struct& d) {
  for (jpeg_saved_marker_ptr m = d.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return ExifOrientation(m->data, m->data_length);
    }
  }
  return 1;
}

// The decompressor, released however the decode ends.
struct Decompressor {
  jpeg_decompress_struct d;
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&d);
  }
};

}  // namespace

Decoded DecodeJpeg(const uint8_t* data, size_t size) {
  Context c;
  Decompressor decompressor;
  jpeg_decompress_struct& d = decompressor.d;
  d.err = jpeg_std_error(&c.err);
  c.err.error_exit = OnError;
  c.err.emit_message = OnMessage;
  // A longjmp comes back to this frame, whose objects stay as they are.
  if (setjmp(c.jump)) {
    if (c.truncated) RefuseTruncated(FormatId::kJpeg);
    // The child's answer then names the limit that was met.
    if (c.out_of_memory) throw std::bad_alloc();
    if (c.too_many_scans) Refuse("a JPEG of more than " + std::to_string(kMostScans) + " scans");
    Refuse(std::string("not a readable JPEG: ") + c.message);
  }
  jpeg_create_decompress(&d);
  decompressor.created = true;
  d.mem->max_memory_to_use = kDecoderBytes;
  c.progress.progress_monitor = OnProgress;
  d.progress = &c.progress;
  // An APP1 segment is at most 64 KiB.
  jpeg_save_markers(&d, JPEG_APP0 + 1, 0xFFFF);
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  Read(d, c);
  // Not jpeg_finish_decompress: what follows the last pixel does not matter.
  const int width = static_cast<int>(d.image_width), height = static_cast<int>(d.image_height);
  Decoded out = c.shrinker->Finish();
  out.picture_width = width;
  out.picture_height = height;
  out.orientation = Orientation(d);
  return out;
}

}  // namespace decode
