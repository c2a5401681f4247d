// The page's download: the animation that
//   picshow-record --loop --scale 1 --video FILE
// makes of pics.d, made by the recorder's own code on the simulated PC in
// virtual time, in a worker of the page (export_worker.js) so that the
// page stays responsive while it encodes. Built twice: on the worker's one
// thread, and on threads for a page that may have them.
//
// As in the page's own module, a C++ exception cannot end the program
// here: the machine's halt hook finishes the animation and leaves through
// exit(), which the runtime turns into an unwind to the worker's script.
// The page therefore makes a fresh worker for each export.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "record/options.h"
#include "record/run.h"
#include "record/video.h"
#include "sim/machine.h"

extern "C" void web_export_progress(int done, int total);

namespace {

class MemorySink : public record::ByteSink {
 public:
  bool Append(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  bool Overwrite(uint64_t offset, const uint8_t* data, size_t size) override {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  std::vector<uint8_t> bytes;
};

// The finished animation, or why there is none.
std::vector<uint8_t> exported;
std::string failure;

class Export {
 public:
  Export(const record::Options& options, int threads) : options_(options) {
    record::VideoSettings settings;
    settings.format = *record::VideoFormatOf(options.video_file);
    settings.scale = options.scale;
    settings.loop = options.loop;
    settings.threads = threads;
    video_ = std::make_unique<record::VideoExport>(settings, sink_);
    video_->OnProgress([](size_t done, size_t total) {
      web_export_progress(static_cast<int>(done), static_cast<int>(total));
    });
  }

  void Run() {
    sim::MachineOptions mo;
    mo.heap_bytes = options_.heap_bytes;
    mo.text_rows = options_.rows;
    sim::Machine m(mo);
    record::RecordedHooks hooks;
    hooks.on_retrace = [this](const screen::Snapshot& shown) { video_->Add(shown); };
    // This build cannot unwind out of the program's end: the export is
    // finished there, and the worker leaves through exit().
    hooks.ended = [this](const frontend::End&) {
      Finish();
      std::exit(0);
    };
    record::RunRecorded(m, options_, hooks);
  }

 private:
  void Finish() {
    std::string error;
    if (video_->Finish(error) == record::VideoExport::Outcome::kWritten) {
      exported = std::move(sink_.bytes);
    } else {
      failure = error;
    }
  }

  record::Options options_;
  MemorySink sink_;
  std::unique_ptr<record::VideoExport> video_;
};

}  // namespace

extern "C" {

// gif: 0 for WebP, 1 for GIF; threads: those that encode WebP frames
// beside this one (0 in the build without threads). The result is in
// web_export_data() and web_export_size(), or, when the size is 0,
// web_export_error() says why.
EMSCRIPTEN_KEEPALIVE void web_export(int gif, int threads) {
  // What the command line --loop --scale 1 --video show.webp (or .gif)
  // gives; the rest, the key's retrace among them, as picshow-record's
  // defaults.
  record::Options options;
  options.loop = true;
  options.scale = 1;
  options.video_file = gif != 0 ? "show.gif" : "show.webp";
  Export(options, threads).Run();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* web_export_data() { return exported.data(); }
EMSCRIPTEN_KEEPALIVE int web_export_size() { return static_cast<int>(exported.size()); }
EMSCRIPTEN_KEEPALIVE const char* web_export_error() { return failure.c_str(); }

}  // extern "C"
