#include "keyboard/keyboard.h"

#include "pc/pc.h"

bool KeyWaiting() {
  // DOS answers 00h or FFh; the status call is also where DOS looks for a
  // console break.
  return pc::ConsoleInputStatus() != 0x00;
}

uint8_t ReadKeyRaw() { return pc::ConsoleReadRaw(); }

void FlushKeys() {
  while (KeyWaiting()) ReadKeyRaw();
}
