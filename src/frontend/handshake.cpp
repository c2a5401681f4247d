#include "frontend/handshake.h"

namespace frontend {

bool Handshake::AskForMonitor(const screen::Snapshot& at_mode_set) {
  std::unique_lock<std::mutex> lock(mutex_);
  open_wanted_ = true;
  at_mode_set_ = &at_mode_set;
  open_answered_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_answered_; });
  return open_ok_;
}

void Handshake::AskToClose() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    close_wanted_ = true;
  }
  changed_.notify_all();
}

void Handshake::End(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    exit_code_ = code;
  }
  changed_.notify_all();
}

void Handshake::PutScreen(const screen::Snapshot& shown, int64_t n) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PutScreenLocked(shown, n);
  }
  changed_.notify_all();
}

void Handshake::PutScreenLocked(const screen::Snapshot& shown, int64_t n) {
  newest_->snapshot.Follow(shown);
  newest_->retrace = n;
  ++newest_number_;
}

Handshake::Turn Handshake::Serve(Keeper& keeper) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (close_wanted_) {
    close_wanted_ = false;
    keeper.CloseMonitor();
  }
  if (open_wanted_) {
    open_wanted_ = false;
    lock.unlock();
    const bool ok = keeper.OpenMonitor();
    lock.lock();
    if (ok) {
      // The monitor shows the new mode from the end of the mode set on: its
      // first screen is the frame and the DAC as the mode set leaves them
      // (black), shown as soon as the monitor is there rather than at the
      // first retrace. The program waits in the mode set meanwhile, and
      // its snapshot stands still.
      PutScreenLocked(*at_mode_set_, 0);
    }
    open_ok_ = ok;
    open_answered_ = true;
    changed_.notify_all();
  }
  if (ended_) return Turn::kEnded;
  if (keeper.MonitorOpen()) return Turn::kMonitor;
  // Nothing to show: wait for the program, and let the presenting loop
  // look at its signals now and then.
  changed_.wait_for(lock, std::chrono::milliseconds(10),
                    [this] { return open_wanted_ || ended_; });
  return Turn::kNoMonitor;
}

void Handshake::WaitForNews(std::chrono::milliseconds longest) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, longest, [this] {
    return newest_number_ != shown_number_ || open_wanted_ || close_wanted_ || ended_;
  });
}

const Screen* Handshake::TakeNewest(bool redraw) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (newest_number_ == shown_number_ && !redraw) return nullptr;
  if (newest_number_ != shown_number_) {
    shown_.swap(newest_);
    shown_number_ = newest_number_;
  }
  return shown_number_ == 0 ? nullptr : shown_.get();  // no retrace yet: nothing to show
}

bool Handshake::FirstScreenWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_number_ == 0 && newest_number_ != 0;
}

}  // namespace frontend
