// picshow: the show in a window on the desktop. Arguments are ignored.
#include "desktop/desktop.h"

int main() { return desktop::RunDesktop(); }

// Under LeakSanitizer (the sanitizer build of the tests): blocks that system
// libraries keep until the process ends and never free, out of this
// program's reach. D-Bus comes up with SDL's video, Mesa with the OpenGL
// test of the window. Mesa's libraries are built without frame pointers,
// so only the slow unwinder finds their frames in a leak's stack.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libGLX_mesa.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
