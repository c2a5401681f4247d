#include "desktop/desktop.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/keymap.h"
#include "desktop/window.h"
#include "desktop/x11.h"
#include "host/exits.h"
#include "host/machine_fault.h"
#include "screen/screen.h"
#include "show/show.h"
#include "sim/machine.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Ctrl-C in the terminal. The handler only raises the flag; the main loop
// turns it into a console break. SA_RESETHAND: a second SIGINT before the
// program has ended kills it the ordinary way.
volatile sig_atomic_t interrupted = 0;

extern "C" void OnSigint(int) { interrupted = 1; }

void CatchSigint() {
  struct sigaction sa {};
  sa.sa_handler = OnSigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
}

// With PICSHOW_TIMING_LOG=FILE set, a line for each step that the benchmark
// times: "retrace N NS" for each retrace and "present N NS" for each frame
// shown (N the retrace number, 0 for the screen of the mode set itself),
// "mode13h 0 NS" and "window 1 NS" around the
// opening of the window; NS is nanoseconds since main() on the monotonic
// clock. The first line, "start 0 NS", gives the wall-clock time of main()
// in nanoseconds since the epoch.
class TimingLog {
 public:
  TimingLog() : start_(Clock::now()) {
    const char* path = std::getenv("PICSHOW_TIMING_LOG");
    if (path == nullptr || *path == 0) return;
    file_ = std::fopen(path, "w");
    if (file_ == nullptr) return;
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(file_, "start 0 %lld\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()));
  }
  ~TimingLog() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TimingLog(const TimingLog&) = delete;
  TimingLog& operator=(const TimingLog&) = delete;

  void Note(const char* what, int64_t n) {
    if (file_ == nullptr) return;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    std::fprintf(file_, "%s %lld %lld\n", what, static_cast<long long>(n),
                 static_cast<long long>(ns));
  }

 private:
  Clock::time_point start_;
  std::FILE* file_ = nullptr;
};

// What the monitor is sent at one vertical retrace: the frame and the DAC
// as they were when the retrace began.
struct Screen {
  screen::Snapshot snapshot;
  int64_t retrace = 0;  // retraces since the mode set, 1 = the first
};

class Desktop {
 public:
  // Any decoding happens here, before the program's thread starts.
  explicit Desktop(const DesktopOptions& options)
      : picture_file_(options.picture_file),
        fullscreen_(options.fullscreen),
        machine_(MachineOptions()) {
    if (picture_file_.empty()) return;
    const std::string line =
        convert::OfferPicture(machine_.files(), picture_file_, options.choice);
    if (!line.empty()) std::fprintf(stderr, "picshow: %s\n", line.c_str());
  }
  int Run();

 private:
  static sim::MachineOptions MachineOptions() {
    sim::MachineOptions o;
    o.real_time = true;
    return o;
  }

  // The show ended at its load-failure line.
  bool LoadFailed() const;

  // Program thread.
  void RunProgramThread();
  void OnModeSet();
  void OnRetrace(int64_t n);
  bool AskForWindow();
  void WakeMain();

  // Main thread.
  void MainLoop();
  void ServeRequests(std::unique_lock<std::mutex>& lock);
  void TakeModeSetScreen();
  void HandleEvent(const SDL_Event& e, bool& redraw);
  void Key(const SDL_KeyboardEvent& key);
  void Text(const char* text);
  void UserBreak();
  void CheckLost();
  bool PresentNewest(bool redraw);
  bool FirstScreenWaiting();
  void TakeEvents(bool& redraw);

  TimingLog log_;
  std::string picture_file_;
  // On the whole screen: at the start, and as Alt+Enter leaves it for the
  // next window the program opens.
  bool fullscreen_;
  sim::Machine machine_;
  Window window_;
  // SDL's event type that wakes the main loop; 0 until SDL is up.
  std::atomic<uint32_t> wake_event_{0};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_wanted_ = false;   // the program waits for the window
  bool open_answered_ = false;
  bool open_ok_ = false;
  bool close_wanted_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
  // The screen of the latest retrace. Handed to the main thread by
  // swapping with shown_, which the next retrace then overwrites whole.
  std::unique_ptr<Screen> newest_ = std::make_unique<Screen>();
  uint64_t newest_number_ = 0;  // counts the screens handed over
  std::atomic<bool> showing_{false};       // the window is up for mode 13h
  std::atomic<bool> wake_pending_{false};  // a wake event is in SDL's queue
  std::atomic<bool> paced_{false};         // the main loop keeps its own refresh clock
  std::atomic<bool> lost_{false};          // the window went without the program

  // Main thread only.
  std::unique_ptr<Screen> shown_ = std::make_unique<Screen>();
  uint64_t shown_number_ = 0;
  Clock::time_point next_refresh_{};
};

int Desktop::Run() {
  // SIGINT is this program's own: SDL would make it a quit event, and only
  // while its video is up.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchSigint();

  machine_.OnOutput([](const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  });
  machine_.OnModeSet([this](uint8_t) { OnModeSet(); });
  machine_.vga().OnRetrace([this](int64_t n) { OnRetrace(n); });

  std::thread program([this] { RunProgramThread(); });
  MainLoop();
  program.join();
  if (lost_) {
    window_.Abandon();
  } else {
    window_.Close();
    SDL_Quit();
  }
  std::fflush(stdout);
  if (LoadFailed()) {
    std::fprintf(stderr, "%s\n", convert::LoadFailureHint("picshow", picture_file_).c_str());
  }
  return exit_code_;
}

bool Desktop::LoadFailed() const {
  const std::string& out = machine_.output();
  return exit_code_ >= 1 && exit_code_ <= 3 &&
         out.compare(0, std::strlen(LoadFailurePrefix), LoadFailurePrefix) == 0;
}

void Desktop::RunProgramThread() {
  const int code = host::RunReportingFault("picshow", [this] { return machine_.Run(RunProgram); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    exit_code_ = code;
  }
  changed_.notify_all();
  WakeMain();
}

void Desktop::OnModeSet() {
  if (machine_.bios().InMode13h()) {
    if (showing_) return;
    // The program cannot go on without a screen: it ends here, before it
    // draws anything.
    if (!AskForWindow()) machine_.Halt(host::kUnavailableExit);
    // Opening the window takes some tens of milliseconds, and the mode set
    // takes them here: the CRTC starts its first frame at the end of the
    // call, with the monitor there, so no retrace goes by unseen.
    machine_.vga().RestartFrame();
    showing_ = true;
    return;
  }
  if (!showing_) return;
  showing_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    close_wanted_ = true;
  }
  changed_.notify_all();
  WakeMain();
}

bool Desktop::AskForWindow() {
  std::unique_lock<std::mutex> lock(mutex_);
  open_wanted_ = true;
  open_answered_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_answered_; });
  return open_ok_;
}

void Desktop::OnRetrace(int64_t n) {
  // A PC whose monitor is gone would run on; this program has no other
  // screen, and ends as it does when no window can be opened.
  if (lost_) machine_.Halt(host::kUnavailableExit);
  if (!showing_ || !machine_.bios().InMode13h()) return;
  log_.Note("retrace", n);
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    newest_->snapshot.Take(machine_.vga().frame(), machine_.vga().dac());
    newest_->retrace = n;
    first = ++newest_number_ == 1;
  }
  // A renderer that waits for vsync presents as soon as a screen is there;
  // otherwise the main loop's own refresh clock picks the screen up, all
  // but the first, which is shown at once.
  if (!paced_ || first) WakeMain();
}

void Desktop::WakeMain() {
  // One wake event in the queue is enough: the main thread looks at the
  // newest screen and the requests whenever it wakes.
  const uint32_t type = wake_event_;
  if (type == 0 || type == static_cast<uint32_t>(-1) || wake_pending_.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  if (SDL_PushEvent(&e) != 1) wake_pending_ = false;
}

void Desktop::MainLoop() {
  for (;;) {
    if (interrupted) {
      interrupted = 0;
      machine_.console().CtrlBreak();
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ServeRequests(lock);
      if (ended_) return;
      if (!window_.is_open()) {
        // Nothing to show: wait for the program, looking at SIGINT now and
        // then.
        changed_.wait_for(lock, std::chrono::milliseconds(10),
                          [this] { return open_wanted_ || ended_; });
        continue;
      }
    }
    bool redraw = false;
    TakeEvents(redraw);
    CheckLost();
    if (window_.needs_pacing()) {
      // No vsync to wait for: the monitor's refreshes come from the clock,
      // which starts with the first screen, shown as soon as it exists.
      const auto now = Clock::now();
      const auto period = std::chrono::nanoseconds(1'000'000'000 / window_.refresh_hz());
      if (FirstScreenWaiting()) {
        if (PresentNewest(redraw)) next_refresh_ = now + period;
        continue;
      }
      if (now < next_refresh_) {
        if (redraw) PresentNewest(true);
        continue;
      }
      next_refresh_ += period;
      if (next_refresh_ <= now) next_refresh_ = now + period;
    }
    PresentNewest(redraw);
  }
}

void Desktop::TakeEvents(bool& redraw) {
  SDL_Event e;
  if (!window_.needs_pacing()) {
    // Woken by each new screen, or by input; the timeout bounds how late a
    // SIGINT is noticed.
    constexpr int kLongestMs = 20;
    if (SDL_WaitEventTimeout(&e, kLongestMs)) {
      do {
        HandleEvent(e, redraw);
      } while (SDL_PollEvent(&e));
    }
    return;
  }
  // Paced by the clock: nothing is due before the next refresh, and input
  // can wait for it as a monitor's picture does (a refresh period at most,
  // SIGINT included). One look at the X connection a refresh, where
  // waiting in SDL for events would look many times.
  if (!FirstScreenWaiting()) std::this_thread::sleep_until(next_refresh_);
  SDL_PumpEvents();
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    HandleEvent(e, redraw);
  }
}

bool Desktop::FirstScreenWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_number_ == 0 && newest_number_ != 0;
}

void Desktop::CheckLost() {
  if (lost_) return;
  const char* cause = window_.lost();
  if (cause == nullptr) return;
  std::fflush(stdout);
  std::fprintf(stderr, "picshow: lost the window: %s\n", cause);
  // The program thread ends at its next retrace.
  lost_ = true;
}

void Desktop::ServeRequests(std::unique_lock<std::mutex>& lock) {
  if (close_wanted_) {
    close_wanted_ = false;
    window_.Close();
  }
  if (open_wanted_) {
    open_wanted_ = false;
    lock.unlock();
    std::string error;
    // SDL comes up with the window, so a run that never shows a picture
    // never touches it.
    log_.Note("mode13h", 0);
    const bool ok = window_.Open(fullscreen_, error);
    log_.Note("window", ok ? 1 : 0);
    if (ok && wake_event_ == 0) wake_event_ = SDL_RegisterEvents(1);
    paced_ = window_.needs_pacing();
    if (!ok) std::fprintf(stderr, "picshow: cannot open a window: %s\n", error.c_str());
    lock.lock();
    if (ok) TakeModeSetScreen();
    open_ok_ = ok;
    open_answered_ = true;
    changed_.notify_all();
  }
}

void Desktop::TakeModeSetScreen() {
  // The monitor shows the new mode from the end of the mode set on: its
  // first screen is the frame and the DAC as the mode set leaves them
  // (black), shown as soon as the window is there rather than at the first
  // retrace. The program waits in the mode set meanwhile, under mutex_.
  newest_->snapshot.Take(machine_.vga().frame(), machine_.vga().dac());
  newest_->retrace = 0;
  ++newest_number_;
}

void Desktop::HandleEvent(const SDL_Event& e, bool& redraw) {
  if (e.type != 0 && e.type == wake_event_) {
    wake_pending_ = false;
    return;
  }
  switch (e.type) {
    case SDL_SYSWMEVENT:
      x11::NoteEvent(*e.syswm.msg);
      break;
    case SDL_QUIT:
      UserBreak();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        UserBreak();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        redraw = true;
      }
      break;
    case SDL_KEYDOWN:
      Key(e.key);
      break;
    case SDL_TEXTINPUT:
      Text(e.text.text);
      break;
    default:
      break;
  }
}

void Desktop::Key(const SDL_KeyboardEvent& key) {
  // Alt+Enter is the window's own, as in PC emulators: it switches between
  // the window and the whole screen, and the program never sees it.
  const SDL_Keycode sym = key.keysym.sym;
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0) {
    if (key.repeat == 0) {
      window_.ToggleFullscreen();
      fullscreen_ = window_.fullscreen();
    }
    return;
  }
  keys::Deliver(MapKeyDown(key.keysym.sym, key.keysym.mod), machine_.console());
}

void Desktop::Text(const char* text) {
  uint8_t chars[sizeof(SDL_TextInputEvent::text)];
  const size_t n = MapText(text, chars, sizeof chars);
  for (size_t i = 0; i < n; ++i) machine_.console().Type(chars[i]);
}

void Desktop::UserBreak() {
  // Closing the monitor of a PC would not stop its program; closing this
  // window is a console break, and the window goes at once.
  machine_.console().CtrlBreak();
  window_.Hide();
}

bool Desktop::PresentNewest(bool redraw) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_number_ == shown_number_ && !redraw) return false;
    if (newest_number_ != shown_number_) {
      shown_.swap(newest_);
      shown_number_ = newest_number_;
    }
  }
  if (shown_number_ == 0 || lost_) return false;  // no retrace yet: nothing to show
  if (!window_.Present(shown_->snapshot, redraw)) return false;
  log_.Note("present", shown_->retrace);
  return true;
}

}  // namespace

int RunDesktop(const DesktopOptions& options) {
  Desktop desktop(options);
  return desktop.Run();
}

}  // namespace desktop
