// The entries of the DAC that the colour cycling moves: FirstCycled to
// LastCycled rotate one place at every retrace. The entries outside keep
// their colour; entry 0 is the black of the border and of the bands around
// a picture that does not fill the screen.
#pragma once

#include <stdint.h>

const uint8_t FirstCycled = 1;
const uint8_t LastCycled = 255;
