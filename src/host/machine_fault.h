// How a host program ends when it misuses its simulated PC (sim::Fault: a
// block released with the wrong size, a console read that would wait
// forever). That is a fault of this program, not anything the show did, so
// it ends with EX_SOFTWARE and one line that says what went wrong.
#pragma once

#include <cstdio>

#include "host/exits.h"
#include "sim/runtime.h"

namespace host {

// Returns what run returns. On a sim::Fault, writes "PROGRAM: simulated PC:
// what" to standard error after whatever the show wrote to standard output,
// and returns kSoftwareExit.
template <typename Run>
int RunReportingFault(const char* program, Run&& run) {
  try {
    return run();
  } catch (const sim::Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: simulated PC: %s\n", program, fault.what.c_str());
    return kSoftwareExit;
  }
}

}  // namespace host
