#include "show/show.h"

#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "pc/pc.h"
#include "pcx/pcx.h"
#include "video/video.h"

Palette ShowPalette;
const char PictureFileName[] = "pics.d";
const char LoadFailurePrefix[] = "picshow: pics.d: ";
static_assert(sizeof(LoadFailurePrefix) - 1 == 17, "the prefix is 17 characters");

namespace {

const VideoModeWord Mode13h = 0x0013;
const uint16_t MaxTextLength = 255;

// A block of PictureSize bytes laid out as a Picture.
pc::Block PictureBuffer;

// A heap block holds whatever the memory held before, on DOS often the
// previous program's picture. The loader writes only the pixels that the
// file covers, so the rest must be black (index 0) before it starts.
void ClearPicture(pc::Block picture) { pc::FillBytes(picture, 0, 0, PictureSize); }

// One line: the prefix, the message for the result, CR LF.
void ReportLoadFailure() {
  char text[MaxTextLength + 1];
  const char* message = LoadResultText();
  uint16_t length = 0;
  while (length < MaxTextLength && message[length] != 0) {
    text[length] = message[length];
    ++length;
  }
  pc::WriteOutput(LoadFailurePrefix, sizeof(LoadFailurePrefix) - 1);
  pc::WriteOutput(text, length);
  pc::WriteOutput("\r\n", 2);
}

}  // namespace

void RunPaletteShow() {
  BuildGradient(ShowPalette);
  FadeIn(ShowPalette);
  // Every pass rotates once before it looks at the keyboard.
  do {
    WaitRetrace();
    RotatePalette(FirstCycled, LastCycled, -1);
  } while (!KeyWaiting());
  FlushKeys();
  FadeOut();
}

void RunProgram() {
  InitVideo();
  InitTextDisplay();

  PictureBuffer = pc::AllocateBlock(PictureSize);
  ClearPicture(PictureBuffer);
  const LoadResult result = LoadPcx(PictureFileName, PictureBuffer, ShowPalette);
  if (result != 0) {
    ReportLoadFailure();
    // A script must be able to tell a failed load from a show: the exit
    // code is the load result. The display has not been touched.
    pc::Halt(result);
  }

  SetVideoMode(Mode13h);
  BlackPalette();
  PutBlock(0, 0, PictureBuffer, ScreenWidth, ScreenHeight);
  pc::ReleaseBlock(PictureBuffer, PictureSize);

  RunPaletteShow();

  SetVideoMode(SavedVideoMode);
  pc::Halt(0);
}
