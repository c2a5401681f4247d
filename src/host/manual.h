// What a host program says about itself, written once: its options (which
// host::Args reads from the same rows), what it does, its files, examples and
// exit codes. --help writes it as text, and the build writes the man page and
// the exit-code tables of docs/ from it, so that all three say the same.
#pragma once

#include <string>
#include <vector>

#include "host/args.h"

namespace host {

// The code of an exit-code row that stands for every other code: the
// operating system's error code of a failed read or close, which the
// program's run-time error ends with.
inline constexpr int kOtherCodes = -1;

struct ExitCode {
  int code;  // or kOtherCodes
  std::string when;
};

// A term and what it means: a file and its use, or an example command line
// and what it does.
struct Entry {
  std::string term;
  std::string what;
};

struct Manual {
  std::string name;  // "picshow"
  // The NAME line after "picshow - ": what the program does, in a few words.
  std::string summary;
  // The usage after the name, in groups that are never broken across
  // lines: "[--fill]", "[--sample | FILE]".
  std::vector<std::string> synopsis;
  // What the program does, one paragraph a string.
  std::vector<std::string> description;
  // The program's own options, as host::Args reads them; kInfoOptions
  // come with every program.
  std::vector<Option> options;
  std::vector<Entry> files;
  std::vector<Entry> examples;
  // In any order: both renderings sort them by code, the other codes last.
  std::vector<ExitCode> exit_codes;
};

// The codes of the show on the simulated PC: those the program ends with
// (0, the load results, the run-time errors, 255 after a break), and 70
// after a misuse of the simulated PC (host::RunReportingFault).
std::vector<ExitCode> ShowExitCodes();
// The codes every host program can end with: a bad command line, and no
// /dev/null for a closed standard file. Each program gives its own row of
// kIoErrorExit, which includes kInfoOutputFailure.
std::vector<ExitCode> CommonExitCodes();

// The reason for kOsErrorExit of every program that starts threads or
// processes.
inline constexpr const char kNoThreadReason[] =
    "no thread or process can be started (a limit on the user's processes, or no memory for "
    "one): the show's thread, the decoder's process or the export's threads; any file that "
    "was to be replaced is left as it was";

// The reason for kIoErrorExit that every program shares, for its row of
// that code.
inline constexpr const char kInfoOutputFailure[] =
    "standard output cannot take the answer to --help or --version";

// The exit codes in the order that both renderings give them.
std::vector<ExitCode> SortedExitCodes(const Manual& manual);

// --help: the usage, the description, the options, the examples and the
// exit codes, filled into lines of at most 79 columns.
std::string HelpText(const Manual& manual);

// The man page in roff (man(7)), with the sections NAME, SYNOPSIS,
// DESCRIPTION, OPTIONS, EXIT STATUS, FILES, EXAMPLES and SEE ALSO, the last
// naming the pages of the other picshow programs.
std::string ManPage(const Manual& manual);

// The exit codes as a Markdown table of "code | when", for docs/.
std::string ExitCodeTable(const Manual& manual);

}  // namespace host
