// The run-time-error report that both backends write to standard output when
// a fatal condition ends the program: the error number as three decimal
// digits and the place of the failing call as segment:offset in upper-case
// hex.
#pragma once

#include <stdint.h>

namespace pc {

// Longest report, end-of-line pair included.
const uint16_t RunErrorReportSize = 34;

// Writes the report for error code at segment:offset into out, which must
// hold RunErrorReportSize bytes, and returns its length. The text ends with
// CR LF and is not NUL-terminated.
uint16_t FormatRunErrorReport(uint8_t code, uint16_t segment, uint16_t offset,
                              char* out);

}  // namespace pc
