// Where the program's thread and the main thread meet (desktop.h says
// when): one lock over the window's requests, the program's end and the
// newest screen, and an SDL event of the program's own that wakes the main
// loop.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "screen/screen.h"
#include "sim/vga.h"

namespace desktop {

// What the monitor is sent at one vertical retrace: the frame and the DAC
// as they were when the retrace began.
struct Screen {
  screen::Snapshot snapshot;
  int64_t retrace = 0;  // retraces since the mode set, 1 = the first
};

class Handshake {
 public:
  // The main thread's side of the window's requests.
  class Keeper {
   public:
    virtual void CloseWindow() = 0;
    // Called without the lock, while the program waits for the answer.
    virtual bool OpenWindow() = 0;
    virtual bool WindowOpen() const = 0;

   protected:
    ~Keeper() = default;
  };

  // Program thread.
  // Asks for the window and waits for the main thread's answer: true when
  // it is open.
  bool AskForWindow();
  void AskToClose();
  // The program has ended with code.
  void End(int code);
  // The frame and the DAC as they are become the newest screen, of retrace
  // n. True for the first screen handed over.
  bool PutScreen(const sim::Vga& vga, int64_t n);
  void WakeMain();

  // Main thread.
  enum class Turn {
    kEnded,     // the program has ended
    kNoWindow,  // nothing to show, after a wait of 10 ms at most
    kWindow,    // the window is open
  };
  // Serves the program's requests: a close, then an open; the screen of the
  // mode set (the frame and the DAC of vga as the mode set leaves them)
  // becomes the newest as soon as the window is open.
  Turn Serve(Keeper& keeper, const sim::Vga& vga);
  // The newest screen, when it is newer than the one shown or redraw is
  // asked for; null when there is nothing to show.
  const Screen* TakeNewest(bool redraw);
  // The first screen has been handed over and not yet taken.
  bool FirstScreenWaiting();
  // True for the event that WakeMain sent, which needs no more handling.
  bool IsWake(const SDL_Event& e);
  // The exit code, once the program's thread has been joined.
  int exit_code() const { return exit_code_; }

 private:
  // PutScreen under a lock already held.
  bool PutScreenLocked(const sim::Vga& vga, int64_t n);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_wanted_ = false;  // the program waits for the window
  bool open_answered_ = false;
  bool open_ok_ = false;
  bool close_wanted_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
  // The screen of the latest retrace. Handed to the main thread by
  // swapping with shown_, which the next retrace then overwrites whole.
  std::unique_ptr<Screen> newest_ = std::make_unique<Screen>();
  uint64_t newest_number_ = 0;  // counts the screens handed over
  // SDL's event type that wakes the main loop; 0 until SDL is up.
  std::atomic<uint32_t> wake_event_{0};
  std::atomic<bool> wake_pending_{false};  // a wake event is in SDL's queue

  // Main thread only.
  std::unique_ptr<Screen> shown_ = std::make_unique<Screen>();
  uint64_t shown_number_ = 0;
};

}  // namespace desktop
