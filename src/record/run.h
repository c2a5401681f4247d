// The program on a simulated PC in virtual time, driven the way
// picshow-record drives it, for the recorder and the web page's download
// alike.
#pragma once

#include <cstddef>
#include <functional>

#include "frontend/seam.h"
#include "record/options.h"
#include "screen/screen.h"
#include "sim/machine.h"

namespace record {

// What a recorded run tells its caller.
struct RecordedHooks {
  // What the monitor showed when a retrace in mode 13h began.
  std::function<void(const screen::Snapshot& shown)> on_retrace;
  // The program's standard output as it writes it; none: it goes nowhere
  // but the machine's record of it.
  std::function<void(const char* text, size_t length)> output;
  // The program's end, from within it (frontend::Viewer::Ended): the page's
  // build, which cannot unwind, leaves there.
  std::function<void(const frontend::End& end)> ended;
};

// Runs the program on m (frontend/seam.h installs its hooks), hands every
// retrace begun in mode 13h, the output and the end to hooks, and types the
// key (or, with ctrl_c, the break) when retrace options.key_at begins,
// after on_retrace has seen it (0: before the program starts). Returns how
// it ended; after a misuse of the simulated PC with host::kSoftwareExit and
// one line on standard error.
frontend::End RunRecorded(sim::Machine& m, const Options& options, const RecordedHooks& hooks);

}  // namespace record
