// picshow-bench-decode FILE [RUNS]: what the containment of the decoder
// costs: FILE decoded RUNS times (default 20) in this process, by the
// format's decoder itself, and as DecodePicture decodes it, in a child
// process with its limits, the pixels coming back over a pipe. Prints the
// least and the median time of each, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/decoders.h"

namespace {

template <typename F>
std::vector<double> Times(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void Print(const char* what, const std::vector<double>& ms) {
  std::printf("%-28s least %7.2f ms, median %7.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
    return 64;
  }
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 20;
  try {
    const decode::Input input = decode::ReadInput(argv[1]);
    const decode::Format* format = decode::GuessFormat(input.bytes, argv[1]);
    if (format == nullptr) {
      std::fprintf(stderr, "%s: not a format that is read\n", argv[1]);
      return 65;
    }
    const decode::Decoder decoder = format->decoder;
    const decode::Decoded d = decoder(input.bytes.data(), input.bytes.size());
    std::printf("%s: %dx%d %s, decoded as %dx%d\n", argv[1], d.picture_width, d.picture_height,
                format->name, d.width, d.height);
    Print("in this process:", Times(runs, [&] { decoder(input.bytes.data(), input.bytes.size()); }));
    Print("in a limited child:", Times(runs, [&] { decode::DecodePicture(input, argv[1]); }));
  } catch (const decode::FileError& e) {
    std::fprintf(stderr, "%s: %s\n", e.file.c_str(), e.reason.c_str());
    return e.exit_code;
  } catch (const decode::Refusal& r) {
    std::fprintf(stderr, "%s: %s\n", argv[1], r.reason.c_str());
    return 65;
  }
  return 0;
}
