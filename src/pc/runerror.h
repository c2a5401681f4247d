// The run-time errors of the run-time library, the same on both backends,
// and the report that they write to standard output when a fatal condition
// ends the program: the error number as three decimal digits and the place
// of the failing call as segment:offset in upper-case hex. The error number
// is the exit code too.
#pragma once

#include <stdint.h>

namespace pc {

// A read delivered fewer bytes than it asked for: the file is shorter than
// its size said, or shrank while open.
const uint8_t ShortReadError = 100;
// The heap has no free block of the size asked for.
const uint8_t HeapExhaustedError = 203;
// DOS's error code 5, access denied. A file step that DOS refuses ends the
// program with DOS's own code as the error number; an open of a name that
// is not a file gives this one.
const uint16_t AccessDenied = 5;

// The end after a console break (Ctrl-C or Ctrl-Break): this exit code and
// no report.
const uint8_t BreakExitCode = 255;

// Longest report, end-of-line pair included.
const uint16_t RunErrorReportSize = 34;

// Writes the report for error code at segment:offset into out, which must
// hold RunErrorReportSize bytes, and returns its length. The text ends with
// CR LF and is not NUL-terminated.
uint16_t FormatRunErrorReport(uint8_t code, uint16_t segment, uint16_t offset,
                              char* out);

}  // namespace pc
