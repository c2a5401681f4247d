// What every host program answers to --help and --version.
#pragma once

#include <optional>

#include "host/args.h"
#include "host/manual.h"

namespace host {

// The version of the picshow programs, set once for the whole build.
const char* Version();

// The date of the sources as YYYY-MM-DD (SOURCE_DATE_EPOCH when the build
// was configured, else the last commit's), so that a page built twice from
// one commit is the same.
const char* SourceDate();

// The sample picture: the build's, beside the program, for a program run
// where it was built; else the one installed with it (make install, the
// Debian package), at a path fixed when the build was configured, under its
// install prefix.
const char* SamplePicture();

// Where the installation puts the sample picture, for the manuals.
const char* InstalledSamplePicture();

// When the command line holds --help or --version, writes the manual as
// help text (host::HelpText), or "name version" and a line end, to standard
// output and returns the exit code the program must end with at once: 0,
// or kIoErrorExit when standard output cannot take it. Returns nothing when
// there is no such request, and the program goes on. --help wins over
// --version, and both over a misuse of the command line.
//
// The build asks for the other renderings of the same manual through the
// environment: PICSHOW_HELP_FORMAT=man gives the man page (host::ManPage)
// and PICSHOW_HELP_FORMAT=exit-codes the Markdown table of the exit codes
// (host::ExitCodeTable) in place of the help text; any other value is a
// bad command line.
std::optional<int> AnswerInfoRequest(const Args& args, const Manual& manual);

}  // namespace host
