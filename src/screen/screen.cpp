#include "screen/screen.h"

#include "common/types.h"

namespace screen {

// The modules' types stay out of the header, where their global Picture
// would meet X11's.
static_assert(kFrameWidth == ScreenWidth && kFrameHeight == ScreenHeight &&
                  kFrameBytes == PictureSize,
              "the frame is the modules' Picture");
static_assert(kDacBytes == sizeof(Palette), "the DAC is the modules' Palette");

void DacColours(const uint8_t* dac, uint32_t* colours) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = &dac[i * 3];
    colours[i] = 0xFF000000u | uint32_t{Level8(e[0])} << 16 | uint32_t{Level8(e[1])} << 8 |
                 Level8(e[2]);
  }
}

}  // namespace screen
