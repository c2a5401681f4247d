#include "xrender/window_watch.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "host/exits.h"

namespace xrender {
namespace {

const char* program_name = "picshow";
bool catching = false;
ErrorHandler other_errors = nullptr;
std::atomic<XID> watched_window{0};
std::atomic<const Scaler*> watched_scaler{nullptr};
std::atomic<const char*> lost_cause{nullptr};

constexpr const char* kDestroyed = "the window was destroyed by another X client";

void NoteLoss() {
  const char* none = nullptr;
  lost_cause.compare_exchange_strong(none, kDestroyed);
}

// A broken connection cannot be recovered from, and Xlib ends the process
// after this handler returns (with 1, the code of a picture that cannot be
// opened): the line and the program's own code come first.
extern "C" int OnIoError(Display* display) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: lost the display %s: the connection to the X server is gone\n",
               program_name, DisplayString(display));
  std::fflush(stderr);
  _exit(host::kUnavailableExit);
}

// After the window was destroyed, every request that still names it, or a
// picture or pixmap drawn into it, fails: those errors are the loss itself.
extern "C" int OnError(Display* display, XErrorEvent* error) {
  if (IsWindowGoneError(*error, watched_window, watched_scaler)) {
    NoteLoss();
    return 0;
  }
  return other_errors != nullptr ? other_errors(display, error) : 0;
}

}  // namespace

void CatchErrors(const char* program, ErrorHandler other) {
  program_name = program;
  XSetIOErrorHandler(OnIoError);
  const ErrorHandler earlier = XSetErrorHandler(OnError);
  // Installed again, the handler that was there is this one.
  if (!catching) other_errors = other != nullptr ? other : earlier;
  catching = true;
}

void WatchWindow(XID window) {
  watched_window = window;
  lost_cause = nullptr;
}

void WatchScaler(const Scaler* scaler) { watched_scaler = scaler; }

const Scaler* WatchedScaler() { return watched_scaler; }

void NoteDestroyed(XID destroyed) {
  if (destroyed != 0 && destroyed == watched_window) NoteLoss();
}

const char* LostWindow() { return lost_cause; }

}  // namespace xrender
