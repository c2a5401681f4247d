// What the program writes to standard output when it ends early, taken
// from the program's own texts rather than copied into the tests.
#pragma once

#include <cstdint>
#include <string>

namespace support {

// The line of a failed load with result 1 to 5: the prefix, the loader's
// message for that result, CR LF.
std::string LoadFailureLine(int result);

// True when text is exactly one run-time-error report for code, at any
// place: the backends' report with the place as SSSS:OOOO in upper-case
// hex, ended by CR LF. The place goes to segment and offset when given.
bool IsRunErrorReport(const std::string& text, int code, uint16_t* segment = nullptr,
                      uint16_t* offset = nullptr);

}  // namespace support
