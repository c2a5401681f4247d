// Inside the decode library: one decoder run in a child process with
// limits, its answer read back over a pipe.
#pragma once

#include <cstdint>
#include <string>

#include "decode/decode.h"
#include "decode/format.h"

namespace decode {

// What the child may use beyond what it starts with (the caller's memory,
// the input among it), and how long it may take: CPU time, and time on the
// clock for a child that waits instead of working.
struct Limits {
  int64_t bytes = int64_t{1} << 30;
  int cpu_seconds = 20;
  int wall_seconds = 40;
};

// decoder on input, and finish (when there is one) on its picture, in a
// child process that has its standard output and error on /dev/null, no
// core file, and limits: for CPU time and address space the lower of these
// and the ones this process was started with. The
// child dies with the thread that started it, however that ends. Throws
// FileError with 65 naming path for a refusal, and for a child that
// crashes, runs out of memory or time, or answers nonsense; with 70 when no
// child can be started, or when its memory cannot be limited.
Decoded DecodeContained(const char* format, Decoder decoder, const Input& input,
                        const std::string& path, const Limits& limits = {},
                        Finish finish = nullptr);

}  // namespace decode
