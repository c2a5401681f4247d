// picshow-convert: any picture into a pics.d that the show loads.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "convert/convert.h"
#include "convert/files.h"
#include "convert/options.h"
#include "decode/decode.h"
#include "host/info.h"
#include "host/std_files.h"

namespace {

// Picks the mapping: brightness works on the RGBA pixels of any picture, index needs the picture's
// own indices and palette. The palette test comes before those arrays are used.
convert::Converted Convert(const convert::Options& o, const decode::Decoded& d) {
  const convert::PictureSize size{d.picture_width, d.picture_height};
  if (o.map == convert::Map::kBrightness) {
    return convert::FromRgba(d.rgba.data(), d.width, d.height, o.fit, size);
  }
  if (!d.indexed) {
    throw convert::FileError{convert::kDataExit, o.input,
                             "has no palette, so --map index has no indices to keep"};
  }
  return convert::FromIndexed(d.indices.data(), d.width, d.height, d.palette.data(), o.fit,
                              size);
}

// Hands code back so that a caller can print and return in one statement. A note about reduced
// detail takes the same path with code 0.
int Report(const std::string& file, const std::string& reason, int code) {
  std::fprintf(stderr, "picshow-convert: %s: %s\n", file.c_str(), reason.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kNoStandardFilesExit;
  const int info = host::AnswerInfoRequest(argc, argv, "picshow-convert", convert::kHelp);
  // A negative value means that no information was asked for; 0 is an answered request and ends
  // the program successfully.
  if (info >= 0) return info;
  std::string error;
  const std::optional<convert::Options> options = convert::ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "picshow-convert: %s (picshow-convert --help tells more)\n",
                 error.c_str());
    return convert::kUsageExit;
  }
  try {
    const decode::Input input = decode::ReadInput(options->input);
    // Checked before the decoding, so a bad output name costs no work, and before WriteOutput
    // could replace the input.
    convert::RefuseSameFile(input, options->output);
    const convert::Converted converted =
        Convert(*options, decode::DecodePicture(input, options->input));
    convert::WriteOutput(options->output, converted.pcx);
    if (!converted.note.empty()) Report(options->output, converted.note, 0);
    return 0;
  } catch (const convert::FileError& e) {
    // A FileError brings its own file name and exit code; other exceptions have neither, so they
    // are reported against the input.
    return Report(e.file, e.reason, e.exit_code);
  } catch (const std::exception& e) {
    return Report(options->input, e.what(), convert::kSoftwareExit);
  }
}
