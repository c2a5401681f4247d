/*
 * Sizes a new window in whole multiples of 320x240: a usable 1920x1080 gives factor 4, 1280x960.
 */
#include "desktop/view.h"

#include <algorithm>

namespace desktop {

Size DefaultWindowSize(Size usable) {
  const int w = usable.w * 9 / 10;
  const int h = usable.h * 9 / 10;
  const int factor = std::max(1, std::min(w / kShapeWidth, h / kShapeHeight));
  return {kShapeWidth * factor, kShapeHeight * factor};
}

}  // namespace desktop
