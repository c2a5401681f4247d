// The main program: start-ups, the picture buffer, the load and its failure
// report, the picture on a black mode-13h screen, the palette show and the
// restore of the user's video mode.
#pragma once

#include <stdint.h>

#include "common/types.h"
#include "show/cycling.h"

// The number of cycled entries: the retraces of one whole turn of the
// colours, after which the DAC holds the gradient again.
const uint16_t CycledEntries = LastCycled - FirstCycled + 1;

// The palette show: the gradient, the fade-in, one rotation of the cycled
// entries per retrace until a key is waiting, the key flush and the
// fade-out.
// Expects mode 13h with the picture under a black DAC; leaves the DAC black.
void RunPaletteShow();

// The whole program, from the module start-ups to the end. Runs after the
// run-time library's start-up and never returns: every path ends through
// pc::Halt or a run-time error.
[[noreturn]] void RunProgram();

// The show's gradient into target: entry i is red i, green i shr 1 and blue
// i shr 2, stored as full bytes. The DAC keeps their low 6 bits, so once
// faded in red climbs from 0 to 63 four times across the palette, green
// twice and blue once, from black at 0 to white at 255.
void BuildGradient(Palette& target);

// The palette of the show: the file's palette after the load, the gradient
// once the show has begun.
extern Palette ShowPalette;

// The picture that the program loads: a name with no drive or directory,
// so DOS looks for it in the current directory.
extern const char PictureFileName[];

// Written in front of the load message when the picture cannot be loaded.
extern const char LoadFailurePrefix[];
