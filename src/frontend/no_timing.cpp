/*
 * Discards every timing note, so callers can call NoteTiming unconditionally.
 */
#include "frontend/timing.h"

namespace frontend {

void NoteTiming(const char*, int64_t) {}

}  // namespace frontend
