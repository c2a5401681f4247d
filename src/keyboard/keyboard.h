// Keyboard input through the DOS console services: a test for a waiting
// character, an unechoed read, and the discarding of everything waiting.
// Keys that make no character (Shift, Ctrl, Alt, the lock keys) are never
// seen; an extended key arrives as 00h followed by its scan code.
#pragma once

#include <stdint.h>

// True when at least one character waits on standard input. Never waits. A
// pending Ctrl-C or Ctrl-Break ends the program here with exit code 255.
bool KeyWaiting();

// Waits for one character and returns it without echo; Ctrl-C comes back as
// 03h.
uint8_t ReadKeyRaw();

// Reads and discards every waiting character; returns at once when none is
// waiting, so it never waits for a key.
void FlushKeys();
