// picshow-saver: the show as an XScreenSaver hack. Each picture is one run
// of the show on a fresh simulated PC in real time, in the same window:
// its fade-in, the cycling for the picture's time, a key, its fade-out;
// then the next picture.
#pragma once

#include <chrono>
#include <string>

#include "convert/for_show.h"
#include "saver/x_presenter.h"

namespace saver {

struct SaverOptions {
  Target target;
  // One picture, or the pictures of a folder in turn (by name); neither:
  // the installed sample.
  std::string picture;
  std::string folder;
  std::chrono::steady_clock::duration show_for = std::chrono::minutes(5);
  convert::Choice choice;
  // Each picture's end on standard output ("picshow-saver: PATH: ended
  // with CODE"), for the tests.
  bool note_ends = false;
};

// Shows the pictures until SIGTERM or SIGINT (0), or until the window or
// the display is gone (host::kUnavailableExit, with one line). A picture
// that cannot be shown is skipped with one line on standard error; when
// none of them can, the sample is shown instead.
int RunSaver(const SaverOptions& options);

}  // namespace saver
