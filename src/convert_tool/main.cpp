// picshow-convert: any picture into a pics.d that the show loads.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/for_show.h"
#include "convert_tool/options.h"
#include "decode/decode.h"
#include "host/args.h"
#include "host/exits.h"
#include "host/file_error.h"
#include "host/info.h"
#include "host/output_file.h"
#include "host/shown_name.h"
#include "host/std_files.h"

namespace {

// The output is never the input, and never a device, a FIFO or a socket:
// refused before anything is decoded.
void CheckOutput(const decode::Input& input, const std::string& output) {
  // Compared by device and inode, not by spelling, so another path to the input is caught too.
  if (host::NamesFile(output, input.device, input.inode)) {
    throw host::FileError{host::kCannotCreateExit, output,
                          "is the input file; the input is never overwritten"};
  }
  const std::string refusal = host::OutputRefusal(output);
  if (!refusal.empty()) throw host::FileError{host::kCannotCreateExit, output, refusal};
}

// Hands code back so that a handler can print and exit in one statement.
int Report(const std::string& file, const std::string& reason, int code) {
  std::fprintf(stderr, "picshow-convert: %s: %s\n", host::ShownName(file).c_str(), reason.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const host::Args args = convert::ReadArgs(argc, argv);
  // Answered before the options are parsed, so such a request needs no INPUT.
  if (const std::optional<int> info = host::AnswerInfoRequest(args, convert::Manual())) {
    return *info;
  }
  // Declared outside the try because the later steps and the last handler need it.
  convert::Options options;
  try {
    options = convert::ParseOptions(args);
  } catch (const host::Misuse& misuse) {
    return host::ReportMisuse("picshow-convert", misuse);
  }
  try {
    // The order matters: CheckOutput needs the device and inode that came with the input, and the
    // output is written only once the conversion has succeeded, so a picture that fails to decode
    // leaves an existing output as it was.
    const decode::Input input = decode::ReadInput(options.input);
    CheckOutput(input, options.output);
    const convert::Converted converted =
        convert::ConvertPicture(convert::DecodeUpright(input, options.input, options.choice),
                                options.choice, options.input);
    host::WriteWholeFile(options.output, "picshow-convert", converted.pcx);
    // A note is no failure: Report's result is dropped and the exit code stays 0.
    if (!converted.note.empty()) Report(options.output, converted.note, 0);
    return 0;
  } catch (const host::FileError& e) {
    // The error carries its own file and code, so it may name the input or the output.
    return Report(e.file, e.reason, e.exit_code);
  } catch (const std::exception& e) {
    // Anything else counts as a fault of the program and is reported under the input's name, even
    // when it arose while writing.
    return Report(options.input, e.what(), host::kSoftwareExit);
  }
}
