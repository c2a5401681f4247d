// PACE.COM: the steps of the palette show, timed by the BIOS clock, to find
// the slowest PC that still keeps one step per displayed frame. It runs the
// fades and the rotation of the show's own modules on the gradient and
// writes how many clock ticks (18.2065 a second) a known number of steps
// took. At full pace a step takes one frame of mode 13h (70.086 a second).
#include "palette/palette.h"
#include "keyboard/keyboard.h"
#include "pc/pc.h"
#include "show/show.h"
#include "video/video.h"

namespace {

const uint8_t kFadeRounds = 3;       // each a fade-in and a fade-out: 128 frames
const uint16_t kRotations = 420;     // six seconds at full pace

// The BIOS tick count at 0040:006C, advanced by the timer interrupt.
uint32_t Ticks() {
  uint32_t ticks;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movl %%es:0x6C, %0\n\t"
      "popw %%es"
      : "=r"(ticks)
      : "r"(static_cast<uint16_t>(0x0040))
      : "memory");
  return ticks;
}

// Starts a measurement right after a tick, so that no fraction is lost.
uint32_t NextTick() {
  const uint32_t now = Ticks();
  uint32_t t;
  while ((t = Ticks()) == now) {
  }
  return t;
}

void WriteText(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  pc::WriteOutput(text, length);
}

void WriteNumber(uint32_t value) {
  char digits[10];
  uint8_t count = 0;
  do {
    digits[9 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  pc::WriteOutput(digits + 10 - count, count);
}

}  // namespace

void RunProgram() {
  InitVideo();
  SetVideoMode(0x0013);
  BlackPalette();
  // Every index of the picture once a column, so that the whole DAC shows.
  const pc::Block frame = pc::VideoFrame();
  for (uint16_t i = 0; i < PictureSize; ++i) {
    pc::WriteByte(frame, i, static_cast<uint8_t>(1 + i % 320 * 254 / 319));
  }

  Palette gradient;
  BuildGradient(gradient);

  const uint32_t fade_start = NextTick();
  for (uint8_t round = 0; round < kFadeRounds; ++round) {
    FadeIn(gradient);
    FadeOut();
  }
  const uint32_t fade_ticks = Ticks() - fade_start;

  FadeIn(gradient);
  const uint32_t rotation_start = NextTick();
  for (uint16_t pass = 0; pass < kRotations; ++pass) {
    WaitRetrace();
    RotatePalette(1, 255, -1);
    KeyWaiting();
  }
  const uint32_t rotation_ticks = Ticks() - rotation_start;
  FadeOut();
  SetVideoMode(SavedVideoMode);

  WriteText("fade_frames=");
  WriteNumber(kFadeRounds * 128u);
  WriteText(" fade_ticks=");
  WriteNumber(fade_ticks);
  WriteText(" rotation_frames=");
  WriteNumber(kRotations);
  WriteText(" rotation_ticks=");
  WriteNumber(rotation_ticks);
  WriteText("\r\n");
  pc::Halt(0);
}
