// Any picture into a pics.d that the show loads: the shape of the VGA
// monitor, the brightness mapping onto the gradient's indices, and a PCX
// file whose compressed rows fit the loader's 64000 bytes. No files and no
// decoder: the caller hands over pixels that it has decoded itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace convert {

// How a picture that is not 4:3 meets the 4:3 screen: fitted inside and
// centred with index 0 around it, or scaled to fill and cropped.
enum class Fit { kInside, kFill };

// How the picture's pixels become the show's indices: by brightness onto
// the gradient (FromRgba), or its own indices and palette (FromIndexed).
enum class Map { kBrightness, kIndex };

struct Converted {
  std::vector<uint8_t> pcx;  // the whole pics.d file, which LoadPcx loads
  std::string note;          // empty, or the one line saying detail was reduced
};

// The size of the picture itself, when the pixels handed over are a
// reduction of it (a decoder's shrink-on-load): its shape and the rule of
// 320x200 go by this size, the pixels by theirs. Zero: the pixels' own.
struct OriginalSize {
  int width = 0, height = 0;
};

// rgba: width*height pixels of 4 bytes R,G,B,A, top row first. Alpha is
// composited on black (a transparent pixel is as dark as index 0's black
// would make it, then mapped like any other). Each pixel's brightness (the
// luma of its coded R, G, B) maps onto the entries that the show cycles (1
// to 255), brighter to higher, so the brightest is the gradient's white;
// index 0 only fills the bands around a picture fitted inside. The picture is area-averaged onto the 320x200
// frame in the shape a VGA monitor gives it, pixels 1.2 times as tall as
// wide; a picture of exactly 320x200 is a mode-13h screen already and is
// kept pixel for pixel. The file's palette is the show's gradient at 8
// bits. Throws std::invalid_argument unless width and height are 1 or
// more, std::runtime_error should memory run out or the show's loader
// refuse the file.
Converted FromRgba(const uint8_t* rgba, int width, int height, Fit fit,
                   OriginalSize picture = {});

// Each pixel's brightness as FromRgba maps it, the luma of its coded R, G,
// B darkened by its alpha, one byte for each pixel of 4 bytes R,G,B,A.
std::vector<uint8_t> Brightness(const uint8_t* rgba, size_t pixels);

// FromRgba on the pixels' Brightness in place of their RGBA: the same file.
Converted FromBrightness(const uint8_t* brightness, int width, int height, Fit fit,
                         OriginalSize picture = {});

// An indexed picture: width*height palette indices, top row first, and its
// 256-entry palette of 8-bit R,G,B (768 bytes). The indices are kept as
// they are (index 0 still fills the bands), picked by nearest neighbour in
// the same shape as FromRgba; the file carries this palette. Throws as
// FromRgba does.
Converted FromIndexed(const uint8_t* indices, int width, int height, const uint8_t* palette,
                      Fit fit, OriginalSize picture = {});

// The show's gradient (BuildGradient) as the 768 bytes of a PCX palette:
// the levels that the DAC keeps of it, each widened to 8 bits as a monitor
// front-end shows it.
std::vector<uint8_t> GradientPalette();

// The index that a pixel of this colour gets under the brightness mapping.
uint8_t BrightnessIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

// Where a picture of width x height lands on the 320x200 frame when it is
// fitted inside: the frame rectangle it covers (the rest is index 0).
struct Placement {
  int x, y, width, height;
};
Placement PlaceInside(int width, int height);

}  // namespace convert
