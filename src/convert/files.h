// The converter's output: put in place by a rename, never half-written, and
// never the input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode.h"

namespace convert {

using host::FileError;

// Throws FileError with 73 when output names the same file as the input
// (by device and inode, through any links).
void RefuseSameFile(const decode::Input& input, const std::string& output);

// Writes bytes to a new temporary file in output's directory and renames
// it over output, so that output is either its old self or the whole new
// file. A signal that ends the program while the temporary file exists
// removes it. Throws FileError with 73 on any failure, leaving output as it
// was and no temporary file behind.
void WriteOutput(const std::string& output, const std::vector<uint8_t>& bytes);

}  // namespace convert
