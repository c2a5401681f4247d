// Built into a test whose programs start a thread for each processor they
// may use (picshow-record's WebP encoder, ImageMagick's OpenMP, Mesa's
// llvmpipe): before the test begins, it narrows the test's processors, and
// so those of every program it starts, to the PICSHOW_TEST_PROCESSORS that
// ctest counts for it, from the one it is running on. ctest as Debian builds
// it cannot narrow them itself (PROCESSOR_AFFINITY needs its own libuv), and
// without this, tests that ctest counts as one job each would run a thread
// per processor each.
#include <sched.h>

namespace {

bool NarrowProcessors(int wanted) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) <= wanted) {
    return false;
  }
  const int first = sched_getcpu();
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int i = 0; i < CPU_SETSIZE && taken < wanted; ++i) {
    const int cpu = ((first > 0 ? first : 0) + i) % CPU_SETSIZE;
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

const bool narrowed = NarrowProcessors(PICSHOW_TEST_PROCESSORS);

}  // namespace
