#include "frontend/seam.h"

#include <cstdio>
#include <cstring>

#include "host/machine_fault.h"
#include "show/show.h"

namespace frontend {

void WriteToStdout(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void Viewer::Output(const char* text, size_t length) { WriteToStdout(text, length); }

Seam::Seam(sim::Machine& machine, Viewer& viewer, const char* program)
    : machine_(machine), viewer_(viewer), program_(program) {
  machine_.OnOutput([this](const char* text, size_t length) { viewer_.Output(text, length); });
  machine_.OnModeSet([this](uint8_t) { OnModeSet(); });
  machine_.vga().OnRetrace([this](int64_t n) { OnRetrace(n); });
  machine_.OnHalt([this](uint8_t code) { OnHalt(code); });
}

End Seam::Run() {
  bool faulted = true;
  const int code = host::RunReportingFault(program_, [this, &faulted] {
    const int c = machine_.Run(RunProgram);
    faulted = false;
    return c;
  });
  if (faulted || !ended_) end_ = {code, false, faulted};
  if (!ended_) {
    ended_ = true;
    viewer_.Ended(end_);
  }
  return end_;
}

void Seam::Stop(int code) {
  int none = kNoStop;
  stop_code_.compare_exchange_strong(none, code);
}

const screen::Snapshot& Seam::SnapshotNow() {
  const sim::Vga& vga = machine_.vga();
  // The frame is copied, under a new version, only when something was
  // stored into it since the last snapshot; at most retraces only the DAC
  // has moved.
  if (!frame_taken_ || vga.frame_stores() != frame_stores_taken_) {
    snapshot_->TakeFrame(vga.frame());
    frame_stores_taken_ = vga.frame_stores();
    frame_taken_ = true;
  }
  snapshot_->TakeDac(vga.dac());
  return *snapshot_;
}

void Seam::HaltIfStopped() {
  const int code = stop_code_;
  if (code != kNoStop) machine_.Halt(static_cast<uint8_t>(code));
}

void Seam::OnModeSet() {
  HaltIfStopped();
  const bool on = machine_.bios().InMode13h();
  if (on == showing_) return;
  showing_ = on;
  viewer_.Mode13h(on);
}

void Seam::OnRetrace(int64_t n) {
  HaltIfStopped();
  if (!showing_) return;
  viewer_.Retrace(SnapshotNow(), n);
}

void Seam::OnHalt(uint8_t code) {
  if (ended_) return;
  ended_ = true;
  // The load-failure line is the first the program writes, and it ends
  // with the load result as its code.
  const std::string& out = machine_.output();
  const bool load_failed = code >= 1 && code <= 3 &&
                           out.compare(0, std::strlen(LoadFailurePrefix), LoadFailurePrefix) == 0;
  end_ = {code, load_failed, false};
  viewer_.Ended(end_);
}

}  // namespace frontend
