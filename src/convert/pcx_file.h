// The PCX file that the converter writes, and the show's own test of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace convert {

// The most compressed data that the show's loader takes: 64000 bytes.
inline constexpr size_t kMaxCompressed = 64000;

// A 320x200 frame of indices and a 768-byte palette of 8-bit levels as a
// whole PCX file: the 128-byte header, rows of standard run-length data
// (runs of up to 63 equal bytes, never across a row's end; a lone byte of
// C0h or more escaped as C1h and the byte), marker 12 and the palette.
std::vector<uint8_t> EncodePcx(const uint8_t* frame, const uint8_t* palette);

// Runs the program's own LoadPcx on file, as pics.d on a simulated PC with
// the memory that DOS gives the program and the picture buffer already
// allocated, as the show does. True when the load gives 0 and the picture
// it decoded is frame, byte for byte. The file is held in the simulated
// PC's memory; nothing is written to disk.
bool LoadsAsFrame(const std::vector<uint8_t>& file, const uint8_t* frame);

}  // namespace convert
