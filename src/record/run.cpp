/*
 * Passes the simulated PC's retraces, output and end on to the caller's hooks, and types the run's
 * one key or break. RunRecorded hands a Recorder to a Seam, which calls back into the Recorder's
 * overrides while it runs.
 */
#include "record/run.h"

#include "frontend/seam.h"

namespace record {
namespace {

// The recorder's monitor: every retrace in mode 13h, and the key at its
// retrace.
class Recorder : public frontend::Viewer {
 public:
  Recorder(sim::Machine& m, const Options& options, const RecordedHooks& hooks)
      : m_(m), options_(options), hooks_(hooks) {}

  void TypeKey() {
    if (options_.ctrl_c) {
      m_.console().CtrlC();
    } else {
      m_.console().Type(' ');
    }
  }

 private:
  void Mode13h(bool) override {}
  void Retrace(const screen::Snapshot& shown, int64_t n) override {
    // An empty std::function throws when called, so a hook left unset is skipped.
    if (hooks_.on_retrace) hooks_.on_retrace(shown);
    if (n == options_.key_at) TypeKey();
  }
  void Ended(const frontend::End& end) override {
    if (hooks_.ended) hooks_.ended(end);
  }
  void Output(const char* text, size_t length) override {
    if (hooks_.output) hooks_.output(text, length);
  }

  sim::Machine& m_;
  // Options and hooks are held by reference and must outlive the run.
  const Options& options_;
  const RecordedHooks& hooks_;
};

}  // namespace

frontend::End RunRecorded(sim::Machine& m, const Options& options, const RecordedHooks& hooks) {
  Recorder recorder(m, options, hooks);
  frontend::Seam seam(m, recorder, "picshow-record");
  if (options.key_at == 0) recorder.TypeKey();
  return seam.Run();
}

}  // namespace record
