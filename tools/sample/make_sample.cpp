// picshow-sample: writes the project's sample picture, a 320x200 PCX of
// palette indices 1 to 255 drawn so that the colour cycling shows well.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "host/args.h"
#include "host/exits.h"
#include "host/file_error.h"
#include "host/info.h"
#include "host/manual.h"
#include "host/output_file.h"
#include "host/shown_name.h"
#include "host/std_files.h"

namespace {

host::Manual Manual() {
  host::Manual m;
  m.name = "picshow-sample";
  m.summary = "write picshow's sample picture";
  m.synopsis = {"[--pattern tunnel|rings|plasma]", "FILE"};
  m.description = {
      "Writes picshow's sample picture to FILE: a 320x200 PCX with 256 colours whose pixels "
      "are all palette indices 1 to 255, so that all of it takes part in the colour "
      "cycling. picshow shows pics.d in the current directory, or the FILE named on its "
      "command line. FILE is written whole or not at all.",
  };
  m.options = {{"--pattern", host::Takes::kValue, "PATTERN",
                "tunnel (the default), rings or plasma"}};
  m.files = {
      {"pics.d", "the picture that picshow shows from the current directory"},
      {host::SamplePicture(), "the sample as installed, which picshow --sample shows"},
  };
  m.examples = {
      {"picshow-sample pics.d", "the sample, for picshow or PICSHOW.COM in this directory"},
      {"picshow-sample --pattern plasma plasma.pcx", "the plasma pattern instead"},
  };
  m.exit_codes = {
      {0, "written"},
      {host::kIoErrorExit,
       "FILE cannot be written, and the old file stays; or " +
           std::string(host::kInfoOutputFailure)},
  };
  for (const host::ExitCode& c : host::CommonExitCodes()) m.exit_codes.push_back(c);
  return m;
}

bool ParsePattern(const std::string& name, fixture::Pattern& pattern) {
  if (name == "tunnel") {
    pattern = fixture::Pattern::kTunnel;
  } else if (name == "rings") {
    pattern = fixture::Pattern::kRings;
  } else if (name == "plasma") {
    pattern = fixture::Pattern::kPlasma;
  } else {
    return false;
  }
  return true;
}

// The file's own palette never reaches the screen (the show puts its
// gradient in the DAC), but other viewers show it: a warm ramp.
fixture::Rgb Warm(int i) {
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3 / 4), static_cast<uint8_t>(i / 3)};
}

// PCX's run-length code spends two bytes on a lone pixel of C0h or more,
// and a photo-like picture has few runs: spread over all 255 indices, the
// plasma's data would pass the loader's limit of 64000 bytes and the show
// would refuse it. Its indices are therefore spread over 1 to BFh.
std::vector<uint8_t> Pixels(fixture::Pattern pattern) {
  std::vector<uint8_t> pixels = fixture::PatternPixels(pattern);
  if (pattern == fixture::Pattern::kPlasma) {
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(1 + (p - 1) * 190 / 254);
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (!host::OpenStandardFiles()) return host::kOsFileExit;
  const host::Manual manual = Manual();
  const host::Args args(argc, argv, manual.options, {1, 1, "no FILE given", "one FILE at most"});
  if (const std::optional<int> info = host::AnswerInfoRequest(args, manual)) return *info;
  if (args.misuse()) return host::ReportMisuse("picshow-sample", *args.misuse());
  fixture::Pattern pattern = fixture::Pattern::kTunnel;
  const std::string* name = args.Value("--pattern");
  if (name != nullptr && !ParsePattern(*name, pattern)) {
    return host::ReportMisuse("picshow-sample",
                              {"--pattern", "takes tunnel, rings or plasma, not '" + *name + "'"});
  }
  const char* path = args.files()[0].c_str();
  const auto bytes =
      fixture::PicturePcx(Pixels(pattern), fixture::PaletteBytes(Warm));
  try {
    host::WriteWholeFile(path, "picshow-sample", bytes);
  } catch (const host::FileError& e) {
    std::fprintf(stderr, "picshow-sample: %s: %s\n", host::ShownName(path).c_str(),
                 e.reason.c_str());
    return host::kIoErrorExit;
  }
  return 0;
}
