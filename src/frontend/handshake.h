// Where the program's thread and a presenting thread meet in a real-time
// front-end: one lock over the monitor's requests, the program's end and
// the newest screen, and one condition variable on which the presenting
// thread waits for any of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "screen/screen.h"

namespace frontend {

// What the monitor is sent at one vertical retrace: the frame and the DAC
// as they were when the retrace began.
struct Screen {
  screen::Snapshot snapshot;
  int64_t retrace = 0;  // retraces since the mode set, 1 = the first
};

class Handshake {
 public:
  // The presenting thread's side of the monitor's requests.
  class Keeper {
   public:
    virtual void CloseMonitor() = 0;
    // Called without the lock, while the program waits for the answer.
    virtual bool OpenMonitor() = 0;
    virtual bool MonitorOpen() const = 0;

   protected:
    ~Keeper() = default;
  };

  // Program thread.
  // Asks for the monitor and waits for the presenting thread's answer:
  // true when it is open. at_mode_set, the frame and the DAC as the mode
  // set leaves them, becomes the newest screen as soon as it is open.
  bool AskForMonitor(const screen::Snapshot& at_mode_set);
  void AskToClose();
  // The program has ended with code.
  void End(int code);
  // shown becomes the newest screen, of retrace n.
  void PutScreen(const screen::Snapshot& shown, int64_t n);

  // Presenting thread.
  enum class Turn {
    kEnded,      // the program has ended
    kNoMonitor,  // nothing to show, after a wait of 10 ms at most
    kMonitor,    // the monitor is open
  };
  // Serves the program's requests: a close, then an open.
  Turn Serve(Keeper& keeper);
  // Waits until a screen newer than the one shown, a request or the end is
  // there, for longest at most.
  void WaitForNews(std::chrono::milliseconds longest);
  // The newest screen, when it is newer than the one shown or redraw is
  // asked for; null when there is nothing to show.
  const Screen* TakeNewest(bool redraw);
  // The first screen has been handed over and not yet taken.
  bool FirstScreenWaiting();
  // The exit code, once the program's thread has been joined.
  int exit_code() const { return exit_code_; }

 private:
  // PutScreen under a lock already held.
  void PutScreenLocked(const screen::Snapshot& shown, int64_t n);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_wanted_ = false;  // the program waits for the monitor
  const screen::Snapshot* at_mode_set_ = nullptr;  // while it waits
  bool open_answered_ = false;
  bool open_ok_ = false;
  bool close_wanted_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
  // The screen of the latest retrace. Handed to the presenting thread by
  // swapping with shown_, which the next retrace then brings up to date:
  // the DAC, and the frame only when its version is another.
  std::unique_ptr<Screen> newest_ = std::make_unique<Screen>();
  uint64_t newest_number_ = 0;  // counts the screens handed over

  // Presenting thread only, but read under the lock.
  std::unique_ptr<Screen> shown_ = std::make_unique<Screen>();
  uint64_t shown_number_ = 0;
};

}  // namespace frontend
