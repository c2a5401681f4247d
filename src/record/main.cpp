// picshow-record: the program on the simulated PC in virtual time, with
// scripted keys and dumps of what the display showed.
#include <optional>
#include <string>

#include "host/args.h"
#include "host/info.h"
#include "host/std_files.h"
#include "record/dump_paths.h"
#include "record/options.h"
#include "record/session.h"
#include "show/show.h"

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const host::Args args = record::ReadArgs(argc, argv);
  if (const std::optional<int> info = host::AnswerInfoRequest(args, record::Manual())) {
    return *info;
  }
  record::Options options;
  try {
    options = record::ParseOptions(args);
  } catch (const host::Misuse& misuse) {
    return host::ReportMisuse("picshow-record", misuse);
  }
  // Refused before any dump is opened, so that nothing is truncated. The
  // picture is the file named on the command line, or pics.d here.
  const std::string picture =
      options.picture_file.empty() ? PictureFileName : options.picture_file;
  if (const auto conflict = record::DumpConflict(options, picture)) {
    return host::ReportMisuse("picshow-record", {"", *conflict});
  }
  return record::RunSession(options);
}
