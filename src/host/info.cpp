/*
 * Answers --help and --version from the parsed Args, using strings fixed at build time.
 */
#include "host/info.h"

#include <cstdio>

#include "host/exits.h"

namespace host {

const char* Version() { return PICSHOW_VERSION; }

const char* SamplePicture() { return PICSHOW_SAMPLE_PICTURE; }

int AnswerInfoRequest(const Args& args, const char* name, const char* help) {
  if (args.Has("--help")) {
    std::fputs(help, stdout);
  } else if (args.Has("--version")) {
    std::printf("%s %s\n", name, Version());
  } else {
    return -1;
  }
  // Buffered text may fail only at the flush; ferror also catches an earlier failed write.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kIoErrorExit;
}

}  // namespace host
