// Pictures as users have them, made by real tools (ImageMagick's convert,
// exiftool), and what the show puts on the screen for a picture, as
// picshow-record's --frame dumps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/child.h"

namespace support {

// Runs a tool (argv[0] looked up in PATH) in directory; the test fails at
// once unless it exits with 0.
void MakeWithTool(const std::vector<std::string>& argv, const std::string& directory);

// A picture in the PPM format of width x height pixels of R, G, B, that
// ImageMagick and every other tool reads as it is.
std::vector<uint8_t> Ppm(int width, int height, const std::vector<uint8_t>& rgb);

// The 64000 bytes that the show puts on the screen for picture under
// picshow-record at record_path with options, run in a directory of its own
// with no pics.d; empty when the show does not get that far. The run's
// outcome goes to outcome when it is given.
std::vector<uint8_t> ShownFrame(const std::string& record_path, const std::string& picture,
                                const std::vector<std::string>& options = {},
                                Outcome* outcome = nullptr);

}  // namespace support
