// What the converter's core makes on the host of raw pixels:
//   web_convert_reference WIDTH HEIGHT RGBA_FILE PCX_FILE
// The page's picture, which the WebAssembly build of the same decoders and
// core decoded and converted, must show the same indices for a picture of
// those pixels.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "convert/convert.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: web_convert_reference WIDTH HEIGHT RGBA_FILE PCX_FILE\n");
    return 64;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  std::ifstream in(argv[3], std::ios::binary);
  const std::vector<uint8_t> rgba{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (width <= 0 || height <= 0 || rgba.size() != size_t{4} * width * height) {
    std::fprintf(stderr, "web_convert_reference: %s is not %dx%d RGBA\n", argv[3], width,
                 height);
    return 65;
  }
  const convert::Converted c = convert::FromRgba(rgba.data(), width, height,
                                                 convert::Fit::kInside);
  std::ofstream out(argv[4], std::ios::binary);
  out.write(reinterpret_cast<const char*>(c.pcx.data()), static_cast<std::streamsize>(c.pcx.size()));
  return out ? 0 : 74;
}
