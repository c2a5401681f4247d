// picshow-sample: writes the project's sample picture, a 320x200 PCX of
// palette indices 1 to 255 drawn so that the colour cycling shows well.
//
//   picshow-sample [--pattern tunnel|rings|plasma] FILE
#include <cstdio>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "host/args.h"
#include "host/exits.h"
#include "host/info.h"
#include "host/output_file.h"
#include "host/std_files.h"

namespace {

constexpr const char kHelp[] =
    "usage: picshow-sample [--pattern tunnel|rings|plasma] FILE\n"
    "\n"
    "Writes picshow's sample picture to FILE: a 320x200 PCX with 256 colours\n"
    "whose pixels are all palette indices 1 to 255, so that all of it takes part\n"
    "in the colour cycling. picshow shows pics.d in the current directory, or\n"
    "the FILE named on its command line.\n"
    "\n"
    "  --pattern P   tunnel (the default), rings or plasma\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Exit codes: 0 written; 64 a bad option; 74 FILE cannot be written.\n";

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
  const host::Args args(argc, argv, {{"--pattern", host::Takes::kValue}},
                        {1, 1, "no FILE given", "one FILE at most"});
  const int info = host::AnswerInfoRequest(args, "picshow-sample", kHelp);
  if (info >= 0) return info;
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
  std::string reason;
  if (!host::WriteWholeFile(path, "picshow-sample", bytes, reason)) {
    std::fprintf(stderr, "picshow-sample: %s: %s\n", path, reason.c_str());
    return host::kIoErrorExit;
  }
  return 0;
}
