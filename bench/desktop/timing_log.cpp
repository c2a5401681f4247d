// The timing hook of the desktop benchmark's build of picshow
// (build/picshow-bench-desktop). With PICSHOW_TIMING_LOG=FILE set, each
// moment that frontend/timing.h names is a line "WHAT N NS", NS nanoseconds
// since main() on the monotonic clock. The first line, "start 0 NS", gives
// the wall-clock time of main() in nanoseconds since the epoch.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "frontend/timing.h"

namespace frontend {
namespace {

using Clock = std::chrono::steady_clock;

class TimingLog {
 public:
  TimingLog() : start_(Clock::now()) {
    const char* path = std::getenv("PICSHOW_TIMING_LOG");
    if (path == nullptr || *path == 0) return;
    file_ = std::fopen(path, "w");
    if (file_ == nullptr) return;
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(file_, "start 0 %lld\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()));
  }
  ~TimingLog() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TimingLog(const TimingLog&) = delete;
  TimingLog& operator=(const TimingLog&) = delete;

  void Note(const char* what, int64_t n) {
    if (file_ == nullptr) return;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    std::fprintf(file_, "%s %lld %lld\n", what, static_cast<long long>(n),
                 static_cast<long long>(ns));
  }

 private:
  Clock::time_point start_;
  std::FILE* file_ = nullptr;
};

// Opened as the program starts, just before main(): the zero of its clock.
TimingLog timing_log;

}  // namespace

void NoteTiming(const char* what, int64_t n) { timing_log.Note(what, n); }

}  // namespace frontend
