// DOS console input of the simulated PC: the characters waiting on standard
// input, as DOS delivers them. An extended key (a function or cursor key)
// is two characters, 00h and its scan code. Ctrl-C is the character 03h;
// the status call (21h/0Bh) acts on it when it reaches the front, as DOS
// does, and so it does on a Ctrl-Break, which DOS notices ahead of
// everything waiting.
//
// Other threads may type while the program runs (the desktop window does).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace sim {

class Console {
 public:
  void Type(uint8_t ch);
  void TypeExtended(uint8_t scan_code);
  void CtrlC() { Type(0x03); }
  void CtrlBreak();

  // 21h/0Bh. Returns false when a console break is due: the caller ends the
  // program with exit code 255. Otherwise sets waiting.
  bool Status(bool& waiting);
  // 21h/07h: takes the first character. When real_time is false nothing can
  // arrive while the program waits, so an empty queue returns false at once
  // instead of waiting forever.
  bool Read(bool real_time, uint8_t& ch);

  size_t Waiting();

 private:
  std::mutex mutex_;
  std::condition_variable typed_;
  std::deque<uint8_t> queue_;
  bool break_pending_ = false;
};

}  // namespace sim
