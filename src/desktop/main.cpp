// picshow: the show in a window on the desktop. Arguments are ignored.
#include "desktop/desktop.h"
#include "host/std_files.h"

int main() {
  if (!host::OpenStandardFiles()) return host::kNoStandardFilesExit;
  return desktop::RunDesktop();
}

// Under LeakSanitizer (the sanitizer build of the tests): a block that
// D-Bus, which SDL's video brings up, keeps until the process ends and never
// frees, out of this program's reach.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
