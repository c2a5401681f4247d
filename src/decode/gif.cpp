// GIF through giflib, line by line: the first frame placed on the logical
// screen as viewers show it. The screen around the frame and the frame's
// transparent pixels are transparent; with --map index they take the
// screen's background colour.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decode/decoders.h"
#include "decode/shrink.h"

namespace decode {
namespace {

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

int ReadData(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(n), s->size - s->pos);
  std::memcpy(out, s->data + s->pos, count);
  s->pos += count;
  return static_cast<int>(count);
}

struct GifFree {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using Gif = std::unique_ptr<GifFileType, GifFree>;

// giflib names some reads past the end by what it was reading: a read
// that took the last byte counts as one, too.
bool AtEnd(const Source& s) { return s.pos == s.size; }

[[noreturn]] void Fail(int error, const Source& s) {
  if (error == D_GIF_ERR_READ_FAILED || AtEnd(s)) RefuseTruncated(FormatId::kGif);
  // The child's answer then names the limit that was met.
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
  const char* text = GifErrorString(error);
  Refuse(std::string("not a readable GIF: ") + (text != nullptr ? text : "unknown error"));
}

[[noreturn]] void Fail(const GifFileType* gif) {
  Fail(gif->Error, *static_cast<const Source*>(gif->UserData));
}

// The frame's palette: its own, else the screen's, else a grey ramp.
std::vector<uint8_t> PaletteOf(const ColorMapObject* map) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    const bool have = map != nullptr && i < map->ColorCount;
    palette[3 * i] = have ? map->Colors[i].Red : static_cast<uint8_t>(i);
    palette[3 * i + 1] = have ? map->Colors[i].Green : static_cast<uint8_t>(i);
    palette[3 * i + 2] = have ? map->Colors[i].Blue : static_cast<uint8_t>(i);
  }
  return palette;
}

// The transparent index of a graphic control extension, or -1.
int TransparentIndex(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) Fail(gif);
  int transparent = -1;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1)) {
    transparent = block[4];
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) Fail(gif);
  }
  return transparent;
}

// The frame's rows in the order that they are stored: an interlaced frame
// in its four passes.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

Decoded DecodeGif(const uint8_t* data, size_t size) {
  Source source{data, size};
  int error = 0;
  Gif gif(DGifOpen(&source, ReadData, &error));
  if (!gif) Fail(error, source);
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) Fail(gif.get());
    if (type == TERMINATE_RECORD_TYPE) Refuse("a GIF without a picture");
    if (type == EXTENSION_RECORD_TYPE) {
      const int t = TransparentIndex(gif.get());
      if (t >= 0) transparent = t;
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif.get()) != GIF_OK) Fail(gif.get());
  const GifImageDesc& frame = gif->Image;
  CheckSize(FormatId::kGif, frame.Width, frame.Height);
  // A first frame beyond the screen widens the screen, as browsers do.
  const int width = std::max<int>(gif->SWidth, frame.Left + frame.Width);
  const int height = std::max<int>(gif->SHeight, frame.Top + frame.Height);
  CheckSize(FormatId::kGif, width, height);
  const std::vector<uint8_t> palette =
      PaletteOf(frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap);
  const uint8_t background = static_cast<uint8_t>(gif->SBackGroundColor);

  // The frame's indices, whole: an interlaced frame's rows come out of
  // order, and the screen's rows are put together from the top.
  std::vector<uint8_t> pixels(static_cast<size_t>(frame.Width) * frame.Height);
  const std::vector<int> order = StoredRowOrder(frame.Height, frame.Interlace);
  for (size_t i = 0; i < order.size(); ++i) {
    if (DGifGetLine(gif.get(), &pixels[static_cast<size_t>(order[i]) * frame.Width],
                    frame.Width) != GIF_OK) {
      // The last line's call also reads the end of the frame's data: its
      // pixels are all there when only that end is missing.
      if (i + 1 < order.size()) Fail(gif.get());
    }
  }

  Shrinker shrinker(width, height, ShrinkFactor(width, height), true);
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4), indices(width);
  for (int y = 0; y < height; ++y) {
    std::fill(rgba.begin(), rgba.end(), 0);
    std::fill(indices.begin(), indices.end(), background);
    const int fy = y - frame.Top;
    if (fy >= 0 && fy < frame.Height) {
      const uint8_t* row = &pixels[static_cast<size_t>(fy) * frame.Width];
      for (int fx = 0; fx < frame.Width; ++fx) {
        const int x = frame.Left + fx;
        if (row[fx] == transparent) continue;
        indices[x] = row[fx];
        PutColour(&rgba[4 * x], &palette[3 * row[fx]], 255);
      }
    }
    shrinker.AddRow(rgba.data(), indices.data());
  }
  return shrinker.Finish(palette);
}

}  // namespace decode
