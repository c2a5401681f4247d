// The converter's files: the input read whole and decoded with SDL_image,
// the output put in place by a rename, never half-written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace convert {

// A failure on one file: the exit code and the reason for the one line
// "picshow-convert: FILE: reason".
struct FileError {
  int exit_code;
  std::string file;
  std::string reason;
};

struct Input {
  std::vector<uint8_t> bytes;
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads a regular file whole. Throws FileError with 66 when it cannot be
// opened or read, or is not a regular file.
Input ReadInput(const std::string& path);

// A decoded picture: RGBA pixels always, rows 4 * width bytes apart, held
// by SDL; with a palette (an indexed input), also its indices and 768 bytes
// of 8-bit R,G,B.
struct Decoded {
  int width = 0, height = 0;
  std::shared_ptr<const uint8_t> rgba;
  bool indexed = false;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette;
};

// Decodes PNG, JPEG, GIF (the first frame), BMP, PCX, and TGA (which has
// no signature, so only a file whose name ends in .tga is read as one). Throws FileError
// with 65 for anything that is not such a picture.
Decoded DecodePicture(const Input& input, const std::string& path);

// Throws FileError with 73 when output names the same file as the input
// (by device and inode, through any links).
void RefuseSameFile(const Input& input, const std::string& output);

// Writes bytes to a new temporary file in output's directory and renames
// it over output, so that output is either its old self or the whole new
// file. A signal that ends the program while the temporary file exists
// removes it. Throws FileError with 73 on any failure, leaving output as it
// was and no temporary file behind.
void WriteOutput(const std::string& output, const std::vector<uint8_t>& bytes);

}  // namespace convert
