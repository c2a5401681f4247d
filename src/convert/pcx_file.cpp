#include "convert/pcx_file.h"

#include <cstring>

#include "pc/pc.h"
#include "pcx/pcx.h"
#include "sim/machine.h"

namespace convert {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint8_t kRunFlag = 0xC0;
constexpr int kLongestRun = 63;
constexpr int kPaletteBytes = 768;
// The name the program opens.
constexpr char kPictureName[] = "pics.d";

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> Header() {
  std::vector<uint8_t> h(PcxHeaderSize, 0);
  h[0] = 10;  // ZSoft
  h[1] = 5;   // version 3.0 and later: a 256-colour palette at the end
  h[2] = 1;   // run-length encoding
  h[3] = 8;   // bits per pixel
  Put16(h, 8, kWidth - 1);
  Put16(h, 10, kHeight - 1);
  Put16(h, 12, kWidth);
  Put16(h, 14, kHeight);
  h[65] = 1;  // planes
  Put16(h, 66, kWidth);
  Put16(h, 68, 1);  // colour palette
  return h;
}

// Calls emit(count, value) for each item of the row: count 1 for a byte
// that stands for itself, 2 to 63 (or 1 for an escaped byte) for a run.
template <typename Emit>
void EachItem(const uint8_t* row, Emit&& emit) {
  int x = 0;
  while (x < kWidth) {
    const uint8_t value = row[x];
    int n = 1;
    while (x + n < kWidth && n < kLongestRun && row[x + n] == value) ++n;
    emit(n, value);
    x += n;
  }
}

size_t ItemBytes(int count, uint8_t value) { return count == 1 && value < kRunFlag ? 1 : 2; }

}  // namespace

size_t CompressedSize(const uint8_t* frame) {
  size_t size = 0;
  for (int y = 0; y < kHeight; ++y) {
    EachItem(frame + y * kWidth, [&](int n, uint8_t v) { size += ItemBytes(n, v); });
  }
  return size;
}

std::vector<uint8_t> EncodePcx(const uint8_t* frame, const uint8_t* palette) {
  std::vector<uint8_t> out = Header();
  for (int y = 0; y < kHeight; ++y) {
    EachItem(frame + y * kWidth, [&](int n, uint8_t v) {
      if (ItemBytes(n, v) == 2) out.push_back(static_cast<uint8_t>(kRunFlag | n));
      out.push_back(v);
    });
  }
  out.push_back(PaletteMarker);
  out.insert(out.end(), palette, palette + kPaletteBytes);
  return out;
}

bool LoadsAsFrame(const std::vector<uint8_t>& file, const uint8_t* frame) {
  sim::Machine machine;
  machine.record().Enable(false);
  machine.files().Hold(kPictureName, file);
  bool same = false;
  int result = -1;
  try {
    machine.Run([&] {
      auto* picture = static_cast<Picture*>(pc::AllocateBlock(PictureSize));
      Palette colors;
      result = LoadPcx(kPictureName, *picture, colors);
      same = std::memcmp(picture->Pixels, frame, PictureSize) == 0;
      pc::ReleaseBlock(picture, PictureSize);
    });
  } catch (const sim::Fault&) {
    return false;
  }
  return result == 0 && same && machine.output().empty();
}

}  // namespace convert
