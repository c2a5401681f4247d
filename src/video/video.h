// Video access: the only code that touches the display hardware. BIOS video
// services for mode changes, the VGA DAC for colours, input status register 1
// for timing and the frame at A000:0000 for the picture.
#pragma once

#include <stdint.h>

#include "common/types.h"
#include "pc/pc.h"

// The mode the user had when the program started, recorded by InitVideo.
extern VideoModeWord SavedVideoMode;

// Start-up, first of the module start-ups: records SavedVideoMode.
void InitVideo();

// Start-up, after InitVideo: shows display page 0 of the user's text mode.
void InitTextDisplay();

// The current mode as BIOS service 0Fh reports it, with the rows byte of
// the data area as high byte when the screen has 44 rows or more.
VideoModeWord GetVideoMode();

// A high byte of 0 sets the BIOS mode in the low byte, bit 7 (keep video
// memory) included. Any other high byte rebuilds an 80-column colour text
// screen with the ROM 8x8 font: 50 rows on a 400-line display, 43 on a
// 350-line one. The BIOS's acceptance of the mode is not checked.
void SetVideoMode(VideoModeWord mode);

// Returns at the end of a vertical retrace: the one in progress, or else the
// next. No time-out.
void WaitRetrace();

// Copies height rows of width bytes, read contiguously from the start of
// source, into the frame with the top left byte at column x, row y. No
// clipping: x + width must not exceed ScreenWidth nor y + height
// ScreenHeight.
void PutBlock(uint16_t x, uint16_t y, pc::Block source, uint16_t width, uint16_t height);

// Writes all 256 DAC entries from p, bytes as they are; the DAC keeps their
// low 6 bits. Does not wait for the retrace.
void SetPalette(const Palette& p);

// Reads all 256 DAC entries into p; every byte read lies in 0 to 63.
void GetPalette(Palette& p);

// Sets all 256 DAC entries to black.
void BlackPalette();
