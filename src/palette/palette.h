// Palette effects on the VGA DAC: fades of 64 retrace-paced steps and the
// rotation of a range of entries. Each call starts from what the DAC holds,
// read back with GetPalette, and keeps no palette of its own between calls.
#pragma once

#include <stdint.h>

#include "common/types.h"

// The retraces of one fade, in or out.
const uint8_t FadeSteps = 64;

// Fades the DAC from its current contents to target in 64 steps, one per
// vertical retrace; the last step writes target byte for byte. Bytes above
// 63 take part in the arithmetic as they are. The caller's palette is not
// changed.
void FadeIn(Palette target);

// Fades the DAC from its current contents to black in 64 steps, one per
// vertical retrace; the last step writes 768 zero bytes.
void FadeOut();

// Moves entries first to last (inclusive, first <= last) one place, the
// entry pushed out at one end coming back at the other: towards higher
// indices when direction > 0, towards lower ones otherwise. Reads the DAC
// once, writes it once, does not wait for the retrace.
void RotatePalette(uint8_t first, uint8_t last, int8_t direction);
