// One run of the program on a simulated PC in virtual time, driven by the
// options of picshow-record.
#pragma once

#include "record/options.h"

namespace record {

// Runs the program in the current directory, passes its standard output
// on, writes the dumps that the options ask for and returns the exit code.
int RunSession(const Options& options);

}  // namespace record
