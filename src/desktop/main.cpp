// picshow: the show in a window on the desktop. Arguments are ignored.
#include "desktop/desktop.h"

int main() { return desktop::RunDesktop(); }
