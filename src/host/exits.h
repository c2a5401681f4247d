// The exit codes of the host programs: those of sysexits.h, by the names
// that header gives them, for the ways a host program itself can fail. The
// show's own codes (0, the load results, the run-time errors, 255 after a
// console break) come from the program on the simulated PC and pass
// through unchanged.
#pragma once

namespace host {

inline constexpr int kUsageExit = 64;         // EX_USAGE: a bad command line
inline constexpr int kDataExit = 65;          // EX_DATAERR: the input is not what it must be
inline constexpr int kNoInputExit = 66;       // EX_NOINPUT: the input cannot be opened
inline constexpr int kUnavailableExit = 69;   // EX_UNAVAILABLE: no display to show on
inline constexpr int kSoftwareExit = 70;      // EX_SOFTWARE: a fault of the program
inline constexpr int kOsErrorExit = 71;       // EX_OSERR: no thread or process can be started
inline constexpr int kOsFileExit = 72;        // EX_OSFILE: /dev/null cannot be opened
inline constexpr int kCannotCreateExit = 73;  // EX_CANTCREAT: the output cannot be made
inline constexpr int kIoErrorExit = 74;       // EX_IOERR: a file or standard output cannot be written

}  // namespace host
