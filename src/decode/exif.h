// Inside the decode library: the EXIF Orientation tag, as a camera writes
// it when it stores the sensor's rows as they came and leaves the turn to
// the viewer. Read with libexif, which parses the file's bytes as any
// decoding library does: the decoders read it, so it runs in their child.
#pragma once

#include <cstddef>
#include <cstdint>

namespace decode {

// The Orientation (1 to 8) of the main picture in a JPEG's APP1 segment, a
// PNG's eXIf chunk or a WebP's EXIF chunk; 1, the picture as stored, when
// the file has none or an unreadable one.
int ExifOrientation(const uint8_t* data, size_t size);

}  // namespace decode
