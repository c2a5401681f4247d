// Writes the fuzzer's seed corpus into a directory: good pictures of every
// sample pattern and the broken files that reach each test of the loader,
// each behind the two bytes that give the fuzzer's heap size.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"

namespace {

using fixture::PcxHeaderFields;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDefaultHeap = 200000;  // both blocks and some to spare

Bytes WithHeap(uint32_t heap_bytes, const Bytes& file) {
  const uint32_t units = heap_bytes / 4;
  Bytes out{static_cast<uint8_t>(units & 0xFF), static_cast<uint8_t>(units >> 8)};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

Bytes Small(uint16_t width, uint16_t height, uint16_t bytes_per_line, const Bytes& data) {
  PcxHeaderFields h;
  h.xmax = static_cast<uint16_t>(width - 1);
  h.ymax = static_cast<uint16_t>(height - 1);
  h.bytes_per_line = bytes_per_line;
  return fixture::BuildPcx(h, data, fixture::GreyPalette());
}

struct Seed {
  std::string name;
  Bytes bytes;
};

std::vector<Seed> Seeds() {
  const Bytes grey = fixture::GreyPalette();
  std::vector<Seed> seeds;
  auto add = [&](std::string name, const Bytes& file, uint32_t heap = kDefaultHeap) {
    seeds.push_back({std::move(name), WithHeap(heap, file)});
  };

  const struct {
    const char* name;
    fixture::Pattern pattern;
  } patterns[] = {{"rings", fixture::Pattern::kRings},   {"tunnel", fixture::Pattern::kTunnel},
                  {"plasma", fixture::Pattern::kPlasma}, {"flat", fixture::Pattern::kFlat},
                  {"noise", fixture::Pattern::kNoise}};
  for (const auto& p : patterns) {
    add(std::string("picture-") + p.name,
        fixture::PicturePcx(fixture::PatternPixels(p.pattern), grey));
  }

  // The worst case within the limits: a run byte before every pixel of a
  // 320 x 100 picture, 64000 bytes of compressed data.
  Bytes half = fixture::PatternPixels(fixture::Pattern::kNoise);
  half.resize(320 * 100);
  PcxHeaderFields h;
  h.ymax = 99;
  add("escaped-320x100", fixture::BuildPcx(h, fixture::EncodeEscaped(half), grey));

  // Small pictures, runs across the row end, rows wider than the screen.
  const Bytes tiny{1, 2, 3, 0xC3, 7, 0xC1, 0xC0, 9, 0xFF, 5, 0xC0, 4};
  add("small-8x4", Small(8, 4, 8, tiny));
  add("run-crosses-row", Small(320, 10, 320, Bytes{0xFF, 1, 0xFF, 2, 0xFF, 3, 0xFF, 4,
                                                  0xFF, 5, 0xFF, 6, 0xD0, 7}));
  add("wide-rows", Small(200, 200, 1000, Bytes(3000, 0xFF)));
  add("zero-bytes-per-line", Small(320, 200, 0, Bytes{0xC5, 1, 2, 3}));
  add("run-byte-last", Small(320, 200, 320, Bytes{1, 2, 0xC9}));
  add("no-compressed-data", Small(320, 200, 320, Bytes{}));

  PcxHeaderFields rows = h;
  rows.ymin = 100;
  rows.ymax = 99;  // row count 0: one row all the same
  add("row-count-zero", fixture::BuildPcx(rows, Bytes{0xFF, 3, 0xFF, 4}, grey));
  rows.ymin = 500;
  add("ymin-above-ymax", fixture::BuildPcx(rows, Bytes(400, 0xC7), grey));

  // Each refusal of the loader, in the order it tests.
  PcxHeaderFields bad;
  bad.manufacturer = 0;
  bad.version = 0;
  bad.bits_per_pixel = 0;
  bad.planes = 0;
  add("header-refused", fixture::BuildPcx(bad, tiny, grey));
  PcxHeaderFields big;
  big.ymax = 204;
  add("over-64000-pixels", fixture::BuildPcx(big, tiny, grey));
  big.xmax = big.ymax = 65535;
  add("largest-header", fixture::BuildPcx(big, tiny, grey));
  add("no-memory-for-loader", Small(8, 4, 8, tiny), 127992);
  add("no-memory-for-picture", Small(8, 4, 8, tiny), 63996);
  add("compressed-over-64000", Small(320, 200, 320, Bytes(64001, 0x11)));
  add("bad-marker", fixture::BuildPcx(PcxHeaderFields{}, tiny, grey, 13));
  add("palette-cut-short", fixture::BuildPcx(PcxHeaderFields{}, Bytes{}, Bytes(300, 7)));
  add("header-only", fixture::EncodeHeader(PcxHeaderFields{}));
  add("header-cut-short", Bytes{10, 5, 1, 8, 0, 0});
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 64;
  }
  for (const Seed& seed : Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    if (!fixture::WriteFile(path, seed.bytes)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
