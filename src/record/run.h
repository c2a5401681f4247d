// The program on a simulated PC in virtual time, driven the way
// picshow-record drives it, for the recorder and the web page's download
// alike.
#pragma once

#include <functional>

#include "record/options.h"
#include "screen/screen.h"
#include "sim/machine.h"

namespace record {

// What the monitor showed when a retrace in mode 13h began.
using RetraceSeen = std::function<void(const screen::Snapshot& shown)>;

// Runs the program on m, hands every retrace begun in mode 13h to
// on_retrace, and types the key (or, with ctrl_c, the break) when retrace
// options.key_at begins, after on_retrace has seen it (0: before the
// program starts). Returns the exit code; a sim::Fault passes through.
int RunRecorded(sim::Machine& m, const Options& options, const RetraceSeen& on_retrace);

}  // namespace record
