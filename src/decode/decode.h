// Pictures from files that nobody vouches for: the input read whole, its
// format known by its signature from a short list, its size taken from its
// header and checked before any pixel is decoded, and the decoding done in
// a child process with limits on memory and time, so that whatever the
// file does to a decoder, the caller gets pixels or one FileError.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_error.h"

namespace decode {

using host::FileError;

// The largest picture read, in pixels (a 100-megapixel camera's photos
// fit), and the longest side: the limits of every format of the table
// (format.h).
inline constexpr int64_t kMaxPixels = 120'000'000;
inline constexpr int kMaxSide = 65535;

struct Input {
  std::vector<uint8_t> bytes;
  // The file's size when it was opened: more than bytes holds when only
  // its start was read.
  uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads a regular file whole. Throws FileError with 66 when it cannot be
// opened or read, or is not a regular file, and with 65 when it is larger
// than any picture (512 MiB).
Input ReadInput(const std::string& path);

// The first most bytes of a regular file, or all of it when it is no
// longer, and its size, whatever that is: for a file that goes on as it is
// to a program that reads no more of it. Throws FileError with 66 as
// ReadInput does.
Input ReadInputStart(const std::string& path, size_t most);

// A decoded picture: width x height RGBA pixels, rows 4 * width bytes
// apart, top row first. A large picture comes reduced on loading: then
// width and height are fewer than picture_width and picture_height, the
// size its header gives, and each pixel is the average of a square of
// pixels of the picture (colours weighted by their alpha), the same square
// for every pixel but the last column and row, which may cover less. With a
// palette (an indexed input), also width x height indices (in a reduced
// picture, the index at each square's centre) and 768 bytes of 8-bit
// R,G,B. The pixels are as the file stores them; orientation says how a
// viewer turns them upright.
struct Decoded {
  int width = 0, height = 0;
  int picture_width = 0, picture_height = 0;
  std::vector<uint8_t> rgba;
  // Empty, or width x height bytes of one channel that a Finish made of
  // the pixels in place of rgba (which is then empty).
  std::vector<uint8_t> channel;
  bool indexed = false;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette;
  // The EXIF Orientation tag the file carries, 1 to 8; 1 when none. Read
  // in the decoder's child, as the pixels are.
  int orientation = 1;
};

// What the caller makes of a decoded picture in the decoder's child, before
// the child answers: a picture that comes back as one channel (the
// converter's brightness) in place of its RGBA passes a quarter of the
// bytes. Nothing that it does can reach the caller but the picture.
using Finish = void (*)(Decoded&);

// Decodes the formats of the table (format.h); TGA, which has no signature,
// only when path ends in .tga; with finish, the picture as finish leaves it. Throws FileError with 65 naming the file for
// anything else, for a picture over its format's limits, for a file that ends
// before its last pixel, and for a decoder that fails, crashes, runs out of
// its memory or its time; with 70 when no child can be started. Starts a
// child process (fork), which is killed when the calling thread ends: call
// it before the program starts threads of its own, from the main thread.
Decoded DecodePicture(const Input& input, const std::string& path, Finish finish = nullptr);

}  // namespace decode
