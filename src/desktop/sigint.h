// Ctrl-C in the terminal, which the desktop program turns into a console
// break as Ctrl-C in the window is.
#pragma once

namespace desktop {

// From now on SIGINT only raises a flag. SA_RESETHAND: a second SIGINT
// before the first is taken kills the program the ordinary way.
void CatchSigint();

// True once for each SIGINT caught, at the main loop's next look.
bool TakeSigint();

}  // namespace desktop
