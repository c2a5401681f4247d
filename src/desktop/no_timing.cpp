/*
 * Stands in for the benchmark's log: timing calls do nothing.
 */
#include "desktop/timing.h"

namespace desktop {

void NoteTiming(const char*, int64_t) {}

}  // namespace desktop
