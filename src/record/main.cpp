// picshow-record: the program on the simulated PC in virtual time, with
// scripted keys and dumps of what the display showed.
#include <cstdio>
#include <optional>
#include <string>

#include "host/std_files.h"
#include "record/options.h"
#include "record/session.h"

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kNoStandardFilesExit;
  std::string error;
  const std::optional<record::Options> options = record::ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "picshow-record: %s\n%s", error.c_str(), record::kUsage);
    return record::kUsageExit;
  }
  return record::RunSession(*options);
}
