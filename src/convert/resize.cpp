#include "convert/resize.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace convert {

bool AverageArea(const uint8_t* source, int width, int height, double x0, double y0,
                 double x1, double y1, uint8_t* out, int out_width, int out_height) {
  // The box filter weighs each source pixel by how much of it an output
  // pixel covers: area averaging when shrinking, blocks when enlarging.
  return stbir_resize_region(source, width, height, width, out, out_width, out_height,
                             out_width, STBIR_TYPE_UINT8, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                             STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                             STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr,
                             static_cast<float>(x0 / width), static_cast<float>(y0 / height),
                             static_cast<float>(x1 / width),
                             static_cast<float>(y1 / height)) != 0;
}

}  // namespace convert
