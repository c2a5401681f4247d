// The show left running: a million frames of colour cycling in virtual
// time. The DAC must come back to the gradient after every 255 rotations
// and at no other frame, and memory must stay flat.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixture/pcx_writer.h"
#include "show/show.h"
#include "sim/machine.h"
#include "support/reference.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define PICSHOW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICSHOW_ASAN 1
#endif
#endif
#ifdef PICSHOW_ASAN
// The sanitizer's allocator counts the bytes it has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace robust {
namespace {

using support::TempDir;

// Frames of cycling; PICSHOW_SOAK_FRAMES sets another count (the full
// soak in bench/robust runs a million).
int64_t SoakFrames() {
  const char* text = std::getenv("PICSHOW_SOAK_FRAMES");
  return text != nullptr && *text != 0 ? std::strtoll(text, nullptr, 10) : 1000000;
}

// Bytes of host heap in use: the allocator's own count, under the address
// sanitizer too.
size_t HostHeapInUse() {
#ifdef PICSHOW_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

TEST(Soak, CyclingComesBackEvery255AndStaysFlat) {
  const int64_t frames = SoakFrames();
  TempDir dir;
  ASSERT_TRUE(fixture::WriteFile(
      dir.File("pics.d"),
      fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kTunnel),
                          fixture::GreyPalette())));
  sim::MachineOptions options;
  options.directory = dir.path();
  sim::Machine m(options);

  // The gradient as the DAC holds it after the fade-in.
  const support::Levels gradient = support::Low6(support::GradientBytes());
  int64_t cycling_from = -1;  // the retrace at which the fade-in has ended
  int64_t key_at = -1;
  int64_t returns = 0, misplaced = 0;
  size_t heap_early = 0, heap_late = 0;
  long rss_early = 0, rss_late = 0;
  m.vga().OnRetrace([&](int64_t n) {
    if (!m.bios().InMode13h()) return;
    const bool at_gradient = m.vga().DacLevels() == gradient;
    if (cycling_from < 0) {
      if (at_gradient) {
        cycling_from = n;
        key_at = n + frames;
      }
      return;
    }
    if (n > key_at) return;  // the fade-out
    const bool due = (n - cycling_from) % 255 == 0;
    if (due && at_gradient) ++returns;
    if (due != at_gradient) ++misplaced;
    if (n == cycling_from + 1000) {
      heap_early = HostHeapInUse();
      rss_early = ResidentKiB();
    }
    if (n == key_at) {
      heap_late = HostHeapInUse();
      rss_late = ResidentKiB();
      m.console().Type(' ');
    }
  });

  EXPECT_EQ(m.Run(RunProgram), 0);
  ASSERT_GT(cycling_from, 0) << "the fade-in never reached the gradient";
  EXPECT_EQ(returns, frames / 255);
  EXPECT_EQ(misplaced, 0);
  // Nothing is allocated while the show runs, on the simulated heap or the
  // host's; the resident set may move by a few pages, not grow with time.
  EXPECT_EQ(m.heap().InUse(), 0u);
  EXPECT_EQ(heap_late, heap_early);
  EXPECT_LT(rss_late - rss_early, 1024) << "KiB resident: " << rss_early << " -> " << rss_late;
  RecordProperty("frames", std::to_string(frames));
  RecordProperty("rss_kib_start", std::to_string(rss_early));
  RecordProperty("rss_kib_end", std::to_string(rss_late));
}

}  // namespace
}  // namespace robust
