#include "desktop/handshake.h"

#include <chrono>

namespace desktop {

bool Handshake::AskForWindow() {
  std::unique_lock<std::mutex> lock(mutex_);
  open_wanted_ = true;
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
  WakeMain();
}

void Handshake::End(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    exit_code_ = code;
  }
  changed_.notify_all();
  WakeMain();
}

bool Handshake::PutScreen(const sim::Vga& vga, int64_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  return PutScreenLocked(vga, n);
}

bool Handshake::PutScreenLocked(const sim::Vga& vga, int64_t n) {
  newest_->snapshot.Take(vga.frame(), vga.dac());
  newest_->retrace = n;
  return ++newest_number_ == 1;
}

void Handshake::WakeMain() {
  // One wake event in the queue is enough: the main thread looks at the
  // newest screen and the requests whenever it wakes.
  const uint32_t type = wake_event_;
  if (type == 0 || type == static_cast<uint32_t>(-1) || wake_pending_.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  if (SDL_PushEvent(&e) != 1) wake_pending_ = false;
}

Handshake::Turn Handshake::Serve(Keeper& keeper, const sim::Vga& vga) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (close_wanted_) {
    close_wanted_ = false;
    keeper.CloseWindow();
  }
  if (open_wanted_) {
    open_wanted_ = false;
    lock.unlock();
    const bool ok = keeper.OpenWindow();
    if (ok && wake_event_ == 0) wake_event_ = SDL_RegisterEvents(1);
    lock.lock();
    if (ok) {
      // The monitor shows the new mode from the end of the mode set on: its
      // first screen is the frame and the DAC as the mode set leaves them
      // (black), shown as soon as the window is there rather than at the
      // first retrace. The program waits in the mode set meanwhile, under
      // the lock.
      PutScreenLocked(vga, 0);
    }
    open_ok_ = ok;
    open_answered_ = true;
    changed_.notify_all();
  }
  if (ended_) return Turn::kEnded;
  if (keeper.WindowOpen()) return Turn::kWindow;
  // Nothing to show: wait for the program, and let the main loop look at
  // SIGINT now and then.
  changed_.wait_for(lock, std::chrono::milliseconds(10),
                    [this] { return open_wanted_ || ended_; });
  return Turn::kNoWindow;
}

const Screen* Handshake::TakeNewest(bool redraw) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_number_ == shown_number_ && !redraw) return nullptr;
    if (newest_number_ != shown_number_) {
      shown_.swap(newest_);
      shown_number_ = newest_number_;
    }
  }
  return shown_number_ == 0 ? nullptr : shown_.get();  // no retrace yet: nothing to show
}

bool Handshake::FirstScreenWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_number_ == 0 && newest_number_ != 0;
}

bool Handshake::IsWake(const SDL_Event& e) {
  if (e.type == 0 || e.type != wake_event_) return false;
  wake_pending_ = false;
  return true;
}

}  // namespace desktop
