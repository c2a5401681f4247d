// The desktop program: picshow on the simulated PC in real time, with an SDL
// window as its VGA monitor and keyboard (frontend/live.h runs it; the
// window is opened by the mode set to 13h and closed by a text mode).
#pragma once

#include <cstdint>
#include <string>

#include "convert/for_show.h"

namespace desktop {

struct DesktopOptions {
  // A non-empty picture_file stands for the program's pics.d, converted in
  // memory as choice says when it is a picture in another format than PCX,
  // with one line on standard error that says so.
  std::string picture_file;
  convert::Choice choice;
  // The window starts on the whole screen.
  bool fullscreen = false;
};

// Runs the show in the current directory and returns the exit code: the
// program's own, host::kUnavailableExit when no window can be opened
// (nothing else ends with it), or host::kSoftwareExit after a misuse of the
// simulated PC, a fault of this program. After a failed load, one line on
// standard error says what is wrong with the picture and how to show one.
int RunDesktop(const DesktopOptions& options);

}  // namespace desktop
