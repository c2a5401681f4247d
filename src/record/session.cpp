#include "record/session.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "host/picture.h"
#include "record/reel.h"
#include "record/video.h"
#include "show/show.h"
#include "sim/machine.h"

namespace record {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool OpenDump(const std::string& path, File& file) {
  if (path.empty()) return true;
  file.reset(std::fopen(path.c_str(), "wb"));
  if (!file) {
    std::fprintf(stderr, "picshow-record: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// The export after the run: the whole show, or the first turn of the
// colours that comes round to where it began. The file is removed when
// there is nothing to show.
int ExportVideo(const Options& options, const Reel& reel, File& file, int code) {
  size_t first = 0, count = reel.size();
  if (options.loop) {
    const std::optional<size_t> repeat = reel.FirstRepeat(kTurnFrames);
    first = repeat.value_or(0);
    count = repeat ? kTurnFrames : 0;
  }
  if (count == 0) {
    file.reset();
    unlink(options.video_file.c_str());
    std::fprintf(stderr, "picshow-record: no animation: %s\n",
                 reel.size() == 0 ? "mode 13h was never set"
                                  : "the colours never came round to where they were");
    return code != 0 ? code : kMachineFaultExit;
  }
  VideoSettings settings;
  settings.format = *VideoFormatOf(options.video_file);
  settings.scale = options.scale;
  settings.loop = options.loop;
  std::string error;
  if (!WriteVideo(file.get(), reel, first, count, settings, error)) {
    std::fprintf(stderr, "picshow-record: %s: %s\n", options.video_file.c_str(), error.c_str());
    return kOutputFileExit;
  }
  return code;
}

}  // namespace

int RunSession(const Options& options) {
  File dac, frame, trace, video;
  if (!OpenDump(options.dac_file, dac) || !OpenDump(options.frame_file, frame) ||
      !OpenDump(options.trace_file, trace) || !OpenDump(options.video_file, video)) {
    return kOutputFileExit;
  }

  sim::MachineOptions mo;
  mo.heap_bytes = options.heap_bytes;
  mo.text_rows = options.rows;
  sim::Machine m(mo);
  // The dumps are written as the run goes, so the record in memory is not
  // needed and a show of any length runs in flat memory.
  m.record().Enable(false);
  if (!options.picture_file.empty()) m.files().Stand(host::kPictureName, options.picture_file);

  auto type_key = [&] {
    if (options.ctrl_c) {
      m.console().CtrlC();
    } else {
      m.console().Type(' ');
    }
  };
  if (options.key_at == 0) type_key();

  m.OnOutput([](const char* text, size_t length) { std::fwrite(text, 1, length, stdout); });
  m.OnBiosCall([&](const pc::Registers& in) {
    if (trace) {
      std::fprintf(trace.get(), "int10 ax=%04X bx=%04X cx=%04X dx=%04X\n", in.ax, in.bx,
                   in.cx, in.dx);
    }
  });
  bool frame_written = false;
  // The animation is encoded after the run, once the number of its frames
  // is known: the reel keeps 768 bytes a retrace, and a copy of the frame
  // whenever video memory has changed.
  Reel reel;
  m.vga().OnRetrace([&](int64_t n) {
    if (!m.bios().InMode13h()) return;
    const auto levels = m.vga().DacLevels();
    if (dac) std::fwrite(levels.data(), 1, levels.size(), dac.get());
    if (video) reel.Add(m.vga().frame(), levels);
    if (frame && !frame_written) {
      std::fwrite(m.vga().frame(), 1, 64000, frame.get());
      frame_written = true;
    }
    if (n == options.key_at) type_key();
  });

  int code = 0;
  try {
    code = m.Run(RunProgram);
  } catch (const sim::Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "picshow-record: simulated PC: %s\n", fault.what.c_str());
    if (video) unlink(options.video_file.c_str());
    return kMachineFaultExit;
  }
  std::fflush(stdout);
  if (video) code = ExportVideo(options, reel, video, code);
  for (File* f : {&dac, &frame, &trace, &video}) {
    if (*f && (std::fflush(f->get()) != 0 || std::ferror(f->get()))) {
      std::fprintf(stderr, "picshow-record: writing a dump failed\n");
      return kOutputFileExit;
    }
  }
  return code;
}

}  // namespace record
