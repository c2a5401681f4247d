// What every host program answers to --help and --version.
#pragma once

#include "host/args.h"

namespace host {

// The version of the picshow programs, set once for the whole build.
const char* Version();

// The sample picture as installed (make install, the Debian package): a
// path fixed when the build was configured, under its install prefix.
const char* SamplePicture();

// When the command line holds --help or --version, writes help, or "name
// version" and a line end, to standard output and returns the exit code the
// program must end with at once: 0, or kIoErrorExit when standard output
// cannot take it. Returns -1 when there is no such request. --help wins
// over --version, and both over a misuse of the command line.
int AnswerInfoRequest(const Args& args, const char* name, const char* help);

}  // namespace host
