// The colour cycling narrowed to entries 16 to 200, for the build of
// tests/cycle only: the entries below and above stay as the fade-in left
// them.
#pragma once

#include <stdint.h>

const uint8_t FirstCycled = 16;
const uint8_t LastCycled = 200;
