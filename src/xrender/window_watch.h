// What becomes of the X errors of a program that shows one window of its
// own on an X server (the desktop's beneath SDL, the saver's), and of the
// window's loss. Xlib's handlers are global, and so is the watch: one
// window at a time in a process.
#pragma once

#include <X11/Xlib.h>

#include "xrender/scaler.h"

namespace xrender {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Installs Xlib's handlers, once a process, for program (its name begins
// its lines):
//   - should the connection to the X server break, one line on standard
//     error names the display and the process ends at once with
//     host::kUnavailableExit: nothing can be shown or closed any more;
//   - an error of a request that names the watched window, or a resource of
//     the watched scaler, once the window is gone, is the window's loss
//     (LostWindow), not a fault;
//   - any other error goes to other, or where other is null to the handler
//     that was there before.
void CatchErrors(const char* program, ErrorHandler other);
// Watches window (0: none yet), and forgets any loss of the one before.
void WatchWindow(XID window);
// The scaler drawing into the window (null: none); its resources' errors
// after the window went are the loss too.
void WatchScaler(const Scaler* scaler);
const Scaler* WatchedScaler();
// A DestroyNotify for destroyed: the watched window's loss, if it is that.
void NoteDestroyed(XID destroyed);
// Why the watched window is gone, or nullptr while it stands.
const char* LostWindow();

}  // namespace xrender
