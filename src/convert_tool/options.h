// The command line of picshow-convert.
#pragma once

#include <optional>
#include <string>

#include "convert/for_show.h"
#include "host/args.h"
#include "host/manual.h"
#include "show/show.h"

namespace convert {

// What picshow-convert says of itself in --help and its man page, its
// options among it.
host::Manual Manual();

struct Options {
  Choice choice;
  std::string input;
  std::string output = PictureFileName;
};

// The command line read by the rules of every host program, with
// picshow-convert's options and files.
host::Args ReadArgs(int argc, const char* const* argv);

// Throws host::Misuse for a bad command line: an unknown option, a missing
// or bad value, no INPUT or more than two files.
Options ParseOptions(const host::Args& args);

}  // namespace convert
