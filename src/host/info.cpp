#include "host/info.h"

#include <cstdio>
#include <cstring>

#include "host/exits.h"

namespace host {
namespace {

bool Asks(int argc, const char* const* argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

}  // namespace

const char* Version() { return PICSHOW_VERSION; }

const char* SamplePicture() { return PICSHOW_SAMPLE_PICTURE; }

int AnswerInfoRequest(int argc, const char* const* argv, const char* name, const char* help) {
  if (Asks(argc, argv, "--help")) {
    std::fputs(help, stdout);
  } else if (Asks(argc, argv, "--version")) {
    std::printf("%s %s\n", name, Version());
  } else {
    return -1;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kIoErrorExit;
}

}  // namespace host
