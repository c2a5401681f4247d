#include "host/info.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/exits.h"

namespace host {

const char* Version() { return PICSHOW_VERSION; }

const char* SourceDate() { return PICSHOW_SOURCE_DATE; }

const char* SamplePicture() { return PICSHOW_SAMPLE_PICTURE; }

int AnswerInfoRequest(const Args& args, const Manual& manual) {
  if (args.Has("--help")) {
    const char* format = std::getenv("PICSHOW_HELP_FORMAT");
    const std::string asked = format == nullptr ? "" : format;
    std::string text;
    if (asked.empty()) {
      text = HelpText(manual);
    } else if (asked == "man") {
      text = ManPage(manual);
    } else if (asked == "exit-codes") {
      text = ExitCodeTable(manual);
    } else {
      return ReportMisuse(manual.name.c_str(),
                          {"PICSHOW_HELP_FORMAT", "takes man or exit-codes, not '" + asked + "'"});
    }
    std::fputs(text.c_str(), stdout);
  } else if (args.Has("--version")) {
    std::printf("%s %s\n", manual.name.c_str(), Version());
  } else {
    return -1;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kIoErrorExit;
}

}  // namespace host
