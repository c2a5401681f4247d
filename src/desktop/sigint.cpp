/*
 * The signal handler only sets a flag, which the main loop polls and clears through TakeSigint.
 */
#include "desktop/sigint.h"

#include <signal.h>

namespace desktop {
namespace {

// A type that a signal handler may write.
volatile sig_atomic_t interrupted = 0;

extern "C" void OnSigint(int) { interrupted = 1; }

}  // namespace

void CatchSigint() {
  struct sigaction sa {};
  sa.sa_handler = OnSigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
}

bool TakeSigint() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}

}  // namespace desktop
