/*
 * One mutex guards the queue and the break flag, because other threads may type while the program
 * polls Status or blocks in Read. Typing wakes a blocked reader once the lock is released.
 */
#include "sim/console.h"

namespace sim {

void Console::Type(uint8_t ch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(ch);
  }
  typed_.notify_all();
}

void Console::TypeExtended(uint8_t scan_code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both bytes go in under one lock, so another thread's key cannot split the pair.
    queue_.push_back(0x00);
    queue_.push_back(scan_code);
  }
  typed_.notify_all();
}

void Console::CtrlBreak() {
  // The BIOS empties the keyboard buffer on Ctrl-Break and flags the break
  // for DOS.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    break_pending_ = true;
  }
  typed_.notify_all();
}

bool Console::Status(bool& waiting) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (break_pending_) {
    break_pending_ = false;
    return false;
  }
  // A 03h behind other characters stays queued until they have been read.
  if (!queue_.empty() && queue_.front() == 0x03) {
    queue_.pop_front();
    return false;
  }
  waiting = !queue_.empty();
  return true;
}

bool Console::Read(bool real_time, uint8_t& ch) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!real_time && queue_.empty()) return false;
  // CtrlBreak also wakes the reader, but the predicate keeps it waiting for a character.
  typed_.wait(lock, [this] { return !queue_.empty(); });
  ch = queue_.front();
  queue_.pop_front();
  return true;
}

size_t Console::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

}  // namespace sim
