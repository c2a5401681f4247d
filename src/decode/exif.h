// Inside the decode library: the EXIF Orientation tag, as a camera writes
// it when it stores the sensor's rows as they came and leaves the turn to
// the viewer. Each decoder finds the file's EXIF block with its own
// library (libjpeg's saved APP1 markers, libpng's eXIf, libwebpdemux's
// EXIF chunk), wherever the block sits among the file's other segments;
// libexif reads the tag from it. Both run in the decoders' child.
#pragma once

#include <cstddef>
#include <cstdint>

namespace decode {

// The Orientation (1 to 8) of the main picture in an EXIF block: the TIFF
// structure, with or without the "Exif\0\0" that a JPEG's APP1 segment and
// some WebP files put before it. 1, the picture as stored, when the block
// is empty, unreadable, has no such tag or a value outside 1 to 8.
int ExifOrientation(const uint8_t* block, size_t size);

}  // namespace decode
