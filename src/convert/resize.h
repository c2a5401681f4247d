// Area averaging of one 8-bit channel: each output pixel is the mean of the
// source area that it covers.
#pragma once

#include <cstdint>

namespace convert {

// The part of the source from (x0, y0) to (x1, y1) (in source pixels,
// fractions allowed, within the source) area-averaged onto out_width x
// out_height pixels of out, rows out_width bytes apart. Source rows are
// width bytes apart. Each source pixel counts by the part of it that an
// output pixel covers: an average of squares when shrinking, blocks when
// enlarging (an output pixel inside one source pixel takes its value).
void AverageArea(const uint8_t* source, int width, int height, double x0, double y0,
                 double x1, double y1, uint8_t* out, int out_width, int out_height);

}  // namespace convert
