#include "screen/screen.h"

namespace screen {

void DacColours(const uint8_t* dac, uint32_t* colours) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = &dac[i * 3];
    colours[i] = 0xFF000000u | uint32_t{Level8(e[0])} << 16 | uint32_t{Level8(e[1])} << 8 |
                 Level8(e[2]);
  }
}

}  // namespace screen
