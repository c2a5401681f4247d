// The EXIF Orientation tag, as a camera writes it when it stores the
// sensor's rows as they came and leaves the turn to the viewer: read with
// libexif, and applied to the decoded pixels so that the picture is upright.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decode.h"

namespace convert {

// The Orientation (1 to 8) of the main picture in a JPEG's APP1 segment, a
// PNG's eXIf chunk or a WebP's EXIF chunk; 1, the picture as stored, when
// the file has none or an unreadable one.
int ExifOrientation(const std::vector<uint8_t>& file);

// Turns the decoded picture (RGBA and, when it has them, its indices; and
// the picture's own size, which a reduced one keeps beside its own) the
// way orientation says a viewer shows it: 2 mirrored left to right, 3 turned
// half round, 4 mirrored top to bottom, 5 mirrored along the main diagonal,
// 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8 a
// quarter anticlockwise. 5 to 8 swap the width and the height.
void TurnUpright(decode::Decoded& picture, int orientation);

}  // namespace convert
