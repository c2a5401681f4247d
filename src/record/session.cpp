#include "record/session.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "convert/for_show.h"
#include "host/exits.h"
#include "host/file_error.h"
#include "host/output_file.h"
#include "host/shown_name.h"
#include "record/run.h"
#include "record/video.h"
#include "sim/machine.h"

namespace record {
namespace {

constexpr const char* kProgram = "picshow-record";

// The processors this process may run on (taskset and containers narrow
// them), at least one.
int Processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The dumps, each written to a temporary file while the show runs and put
// in place only when the run is over and the file whole.
struct Dumps {
  std::array<host::OutputFile, kDumpCount> files;
  host::OutputFile& operator[](Dump d) { return files[static_cast<int>(d)]; }
};

struct NamedDump {
  const std::string* path;
  host::OutputFile* file;
};

// The dumps that the options name, in the order of their replacement.
std::vector<NamedDump> Named(const Options& o, Dumps& d) {
  std::vector<NamedDump> named(kDumpCount);
  for (const DumpRow& row : kDumps) {
    if (!(o.*row.path).empty()) named[row.replaced] = {&(o.*row.path), &d[row.dump]};
  }
  std::erase_if(named, [](const NamedDump& n) { return n.path == nullptr; });
  return named;
}

// The one line for a file that cannot be written; false, for the caller to
// pass on.
bool ReportUnwritten(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "picshow-record: %s: %s\n", host::ShownName(path).c_str(), reason.c_str());
  return false;
}

bool BeginDumps(const std::vector<NamedDump>& dumps) {
  try {
    for (const NamedDump& d : dumps) d.file->Begin(*d.path, kProgram);
  } catch (const host::FileError& e) {
    return ReportUnwritten(e.file, e.reason);
  }
  return true;
}

bool CommitDumps(const std::vector<NamedDump>& dumps) {
  try {
    for (const NamedDump& d : dumps) {
      if (d.file->begun()) d.file->Commit();
    }
  } catch (const host::FileError& e) {
    return ReportUnwritten(e.file, e.reason);
  }
  return true;
}

// The animation's bytes into its temporary file.
class FileSink : public ByteSink {
 public:
  explicit FileSink(host::OutputFile& file) : file_(file) {}
  bool Append(const uint8_t* data, size_t size) override { return file_.Append(data, size); }
  bool Overwrite(uint64_t offset, const uint8_t* data, size_t size) override {
    return file_.Overwrite(offset, data, size);
  }

 private:
  host::OutputFile& file_;
};

// One line on standard error, when it is a terminal: the frames encoded,
// out of all of them once that is known, updated in place.
class Progress {
 public:
  Progress() : shown_(isatty(STDERR_FILENO) == 1) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Done(size_t frames, size_t total) {
    if (!shown_ || frames == last_frames_) return;
    // A terminal is slow next to an encoder: at most one update per
    // percent, or per hundred frames while the whole is not known.
    const size_t step = total > 0 ? std::max<size_t>(total / 100, 1) : 100;
    if (frames / step == last_frames_ / step && frames != total && last_frames_ != 0) return;
    last_frames_ = frames;
    if (total > 0) {
      std::fprintf(stderr, "\rpicshow-record: frame %zu of %zu\033[K", frames, total);
    } else {
      std::fprintf(stderr, "\rpicshow-record: frame %zu\033[K", frames);
    }
    std::fflush(stderr);
  }

  void Clear() {
    if (shown_ && last_frames_ != 0) std::fputs("\r\033[K", stderr);
    last_frames_ = 0;
  }

 private:
  bool shown_;
  size_t last_frames_ = 0;
};

// The animation after the run: the rest of it, or the reason there is
// none, in which case its file is dropped and the old one stays.
int FinishVideo(const Options& options, VideoExport& video, Progress& progress,
                host::OutputFile& file, int code) {
  std::string error;
  const VideoExport::Outcome outcome = video.Finish(error);
  progress.Clear();
  if (outcome == VideoExport::Outcome::kNothingToShow) {
    file.Abandon();
    std::fprintf(stderr, "picshow-record: no animation: %s\n", error.c_str());
    return code != 0 ? code : host::kSoftwareExit;
  }
  if (outcome == VideoExport::Outcome::kFailed) {
    const std::string reason = file.failure().empty() ? error : file.failure();
    ReportUnwritten(options.video_file, reason);
    return host::kIoErrorExit;
  }
  if (outcome == VideoExport::Outcome::kNoThread) {
    ReportUnwritten(options.video_file, error);
    return host::kOsErrorExit;
  }
  return code;
}

}  // namespace

int RunSession(const Options& options) {
  sim::MachineOptions mo;
  mo.heap_bytes = options.heap_bytes;
  mo.text_rows = options.rows;
  sim::Machine m(mo);
  // Before the export's threads: the decoding starts a process of its own.
  convert::Offer offer;
  if (!options.picture_file.empty()) {
    offer = convert::OfferPicture(m.files(), options.picture_file, options.choice);
    if (!offer.line.empty()) std::fprintf(stderr, "picshow-record: %s\n", offer.line.c_str());
    if (offer.refused != 0) return offer.refused;
  }

  Dumps dumps;
  const std::vector<NamedDump> named = Named(options, dumps);
  if (!BeginDumps(named)) return host::kIoErrorExit;

  FileSink sink(dumps[Dump::kVideo]);
  Progress progress;
  std::unique_ptr<VideoExport> video;
  if (dumps[Dump::kVideo].begun()) {
    VideoSettings settings;
    settings.format = *VideoFormatOf(options.video_file);
    settings.scale = options.scale;
    settings.loop = options.loop;
    settings.threads = Processors();
    video = std::make_unique<VideoExport>(settings, sink);
    video->OnProgress([&progress](size_t done, size_t total) { progress.Done(done, total); });
  }

  m.OnBiosCall([&](const pc::Registers& in) {
    if (dumps[Dump::kTrace].begun()) {
      std::fprintf(dumps[Dump::kTrace].stream(), "int10 ax=%04X bx=%04X cx=%04X dx=%04X\n", in.ax,
                   in.bx, in.cx, in.dx);
    }
  });
  bool frame_written = false;
  RecordedHooks hooks;
  hooks.output = [](const char* text, size_t length) { std::fwrite(text, 1, length, stdout); };
  hooks.on_retrace = [&](const screen::Snapshot& shown) {
    dumps[Dump::kDac].Append(shown.dac.data(), shown.dac.size());
    // A failed export says why at the end; the show runs on.
    if (video) video->Add(shown);
    if (!frame_written) {
      dumps[Dump::kFrame].Append(shown.frame.data(), shown.frame.size());
      frame_written = true;
    }
  };

  // After a fault nothing is committed: each dump begun is removed with its
  // OutputFile.
  const frontend::End end = RunRecorded(m, options, hooks);
  if (end.faulted) return end.code;
  int code = end.code;
  std::fflush(stdout);
  // Only a load that failed has its line decode the picture, and such a
  // load set no mode: the export has started none of its threads.
  const std::string line = convert::EndLine("picshow-record", offer, code, m.output());
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
  if (video) {
    code = FinishVideo(options, *video, progress, dumps[Dump::kVideo], code);
    if (code == host::kIoErrorExit || code == host::kOsErrorExit) return code;
  }
  return CommitDumps(named) ? code : host::kIoErrorExit;
}

}  // namespace record
