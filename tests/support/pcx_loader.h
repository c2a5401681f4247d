// LoadPcx on a simulated PC whose current directory is a fresh temporary
// directory, with the caller's picture between guard bytes and every byte
// of picture and palette set to a known fill beforehand: for the loader's
// own tests, and for the converter's, whose every result must load.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "fixture/pcx_writer.h"
#include "support/temp_dir.h"

namespace pcxtest {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kImageFill = 0xA5;
inline constexpr uint8_t kColorsFill = 0x5A;

struct Outcome {
  uint8_t exit_code = 0;
  int result = -1;  // -1 when LoadPcx did not return
  std::string text;  // LoadResultText right after the load
  Bytes image;
  Bytes colors;
  std::string output;
  size_t blocks_left = 0;
  size_t files_open = 0;  // before the run-time library's end closes them
  bool guards_intact = false;

  bool ImageUntouched() const { return image == Bytes(PictureSize, kImageFill); }
  bool ColorsUntouched() const { return colors == Bytes(768, kColorsFill); }
};

class Loader {
 public:
  explicit Loader(uint32_t heap_bytes = 560 * 1024) : heap_bytes_(heap_bytes) {}

  void Put(const std::string& name, const Bytes& bytes, mode_t mode = 0644) const;
  void PutPicture(const Bytes& bytes) const { Put("pics.d", bytes); }
  Outcome Load(const std::string& name = "pics.d") const;

 private:
  support::TempDir dir_;
  uint32_t heap_bytes_;
};

// A file with the given header and data, the marker and a grey palette.
Bytes Pcx(const fixture::PcxHeaderFields& header, const Bytes& data, uint8_t marker = 12);

// The grey palette of Pcx() as the loader leaves it: 8-bit levels >> 2.
Bytes ScaledGrey();

}  // namespace pcxtest
