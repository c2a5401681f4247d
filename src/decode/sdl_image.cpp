/*
 * Turns a picture file held in memory into RGBA pixels through SDL_image and, when it has a
 * palette and at most 8 bits a pixel, into index bytes and a 768-byte palette as well.
 * DecodePicture loads a surface, stores its size in the Decoded, then hands both to RgbaOf and
 * IndicesOf, which rely on that size. RgbaOf goes first because IndicesOf may clear the surface's
 * colour key and blend mode, which the conversion to RGBA should still see. Failures leave as a
 * FileError with the data exit code.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "decode/decode.h"

namespace decode {
namespace {

[[noreturn]] void Fail(const std::string& file, const std::string& reason) {
  throw FileError{host::kDataExit, file, reason};
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// SDL_image closes rw itself, on failure too, because its second argument is 1. The stream reads
// the bytes where they lie, so input has to outlive the call.
Surface Load(const Input& input, const char* type) {
  SDL_RWops* rw = SDL_RWFromConstMem(input.bytes.data(), static_cast<int>(input.bytes.size()));
  if (rw == nullptr) return nullptr;
  return Surface(type == nullptr ? IMG_Load_RW(rw, 1) : IMG_LoadTyped_RW(rw, 1, type));
}

void CopyRows(const SDL_Surface* s, size_t row_bytes, std::vector<uint8_t>& out) {
  out.resize(row_bytes * s->h);
  const auto* pixels = static_cast<const uint8_t*>(s->pixels);
  for (int y = 0; y < s->h; ++y) {
    // pitch can exceed row_bytes, as SDL pads rows: a row of 5 indices may take 8 bytes, of which
    // 5 are copied.
    std::memcpy(&out[row_bytes * y], pixels + static_cast<size_t>(y) * s->pitch, row_bytes);
  }
}

void RgbaOf(SDL_Surface* surface, Decoded& d, const std::string& path) {
  Surface rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) Fail(path, std::string("cannot convert pixels: ") + SDL_GetError());
  CopyRows(rgba.get(), static_cast<size_t>(d.width) * 4, d.rgba);
}

// The indices of a surface with a palette, widened to a byte each (1-, 2-
// and 4-bit pictures included), and its palette.
void IndicesOf(SDL_Surface* surface, Decoded& d, const std::string& path) {
  SDL_Palette* palette = surface->format->palette;
  Surface bytes(surface->format->format == SDL_PIXELFORMAT_INDEX8
                    ? nullptr
                    : SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 8,
                                                     SDL_PIXELFORMAT_INDEX8));
  SDL_Surface* source = surface;
  // Blending and the colour key are switched off before the blit, which would otherwise skip keyed
  // pixels and leave them at index 0.
  if (surface->format->format != SDL_PIXELFORMAT_INDEX8) {
    // The same palette on both sides makes SDL copy indices as they are.
    if (!bytes || SDL_SetSurfacePalette(bytes.get(), palette) != 0 ||
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE) != 0 ||
        SDL_SetColorKey(surface, SDL_FALSE, 0) != 0 ||
        SDL_BlitSurface(surface, nullptr, bytes.get(), nullptr) != 0) {
      Fail(path, std::string("cannot widen the indices: ") + SDL_GetError());
    }
    source = bytes.get();
  }
  CopyRows(source, static_cast<size_t>(d.width), d.indices);
  d.palette.assign(768, 0);
  // A 16-colour palette fills 48 bytes; the remaining 720 stay black.
  for (int i = 0; i < palette->ncolors && i < 256; ++i) {
    d.palette[3 * i] = palette->colors[i].r;
    d.palette[3 * i + 1] = palette->colors[i].g;
    d.palette[3 * i + 2] = palette->colors[i].b;
  }
  d.indexed = true;
}

// TGA has no signature: only a file named so is read as one.
bool IsTgaName(const std::string& path) {
  // A shorter name would make size() - 4 wrap round.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".tga";
}

}  // namespace

Decoded DecodePicture(const Input& input, const std::string& path) {
  if (input.bytes.empty()) Fail(path, "not a picture (the file is empty)");
  Surface surface = Load(input, nullptr);
  if (!surface && IsTgaName(path)) surface = Load(input, "TGA");
  if (!surface) Fail(path, "not a picture that picshow-convert reads");
  Decoded d;
  d.width = d.picture_width = surface->w;
  d.height = d.picture_height = surface->h;
  if (d.width < 1 || d.height < 1) Fail(path, "a picture without pixels");
  RgbaOf(surface.get(), d, path);
  if (surface->format->palette != nullptr && surface->format->BitsPerPixel <= 8) {
    IndicesOf(surface.get(), d, path);
  }
  return d;
}

}  // namespace decode
