/*
 * Holds what the build fixed about the program and answers --help and --version from it.
 * AnswerInfoRequest picks one rendering of the manual, writes it and turns the outcome into an
 * exit code. It does not look at the misuse in args.
 */
#include "host/info.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/exits.h"
#include "host/path_name.h"

namespace host {

const char* Version() { return PICSHOW_VERSION; }

const char* SourceDate() { return PICSHOW_SOURCE_DATE; }

const char* SamplePicture() {
  // A program run where it was built has the build's sample beside it; an
  // installed one has none there and takes the one installed with it.
  static const std::string path = [] {
    char self[PATH_MAX];
    // readlink writes no terminating null, so one byte is held back for it. On failure the
    // installed path is taken.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      self[n] = '\0';
      const std::string beside = DirectoryOf(self) + "/" + PICSHOW_SAMPLE_NAME;
      struct stat st;
      if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
    }
    return std::string(InstalledSamplePicture());
  }();
  return path.c_str();
}

const char* InstalledSamplePicture() { return PICSHOW_SAMPLE_PICTURE; }

std::optional<int> AnswerInfoRequest(const Args& args, const Manual& manual) {
  if (args.Has("--help")) {
    const char* format = std::getenv("PICSHOW_HELP_FORMAT");
    // An empty variable counts as an unset one.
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
    return std::nullopt;
  }
  // The text may still sit in the buffer of stdout, so a full disk may show only at this flush.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kIoErrorExit;
}

}  // namespace host
