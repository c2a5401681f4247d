// picshow-record: the program on the simulated PC in virtual time, with
// scripted keys and dumps of what the display showed.
#include <cstdio>
#include <optional>
#include <string>

#include "host/exits.h"
#include "host/info.h"
#include "host/std_files.h"
#include "record/dump_paths.h"
#include "record/options.h"
#include "record/session.h"
#include "show/show.h"

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const std::string help = record::Help();
  const int info = host::AnswerInfoRequest(argc, argv, "picshow-record", help.c_str());
  if (info >= 0) return info;
  std::string error;
  const std::optional<record::Options> options = record::ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "picshow-record: %s\n%s", error.c_str(), record::Usage().c_str());
    return host::kUsageExit;
  }
  // Refused before any dump is opened, so that nothing is truncated. The
  // picture is the file named on the command line, or pics.d here.
  const std::string picture =
      options->picture_file.empty() ? PictureFileName : options->picture_file;
  if (const auto conflict = record::DumpConflict(*options, picture)) {
    std::fprintf(stderr, "picshow-record: %s\n%s", conflict->c_str(), record::Usage().c_str());
    return host::kUsageExit;
  }
  return record::RunSession(*options);
}
