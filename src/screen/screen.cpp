/*
 * Copies frames and DAC levels into snapshots, compares snapshots, and turns indices into 32-bit
 * pixels. Versions from TakeFrame let Follow and ChangeSince skip the frame's bytes. DacColours
 * must fill the colour table before Colourise looks indices up in it.
 */
#include "screen/screen.h"

#include <algorithm>
#include <atomic>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/types.h"
#include "show/show.h"

namespace screen {

// The modules' types stay out of the header, where their global Picture
// would meet X11's.
static_assert(kFrameWidth == ScreenWidth && kFrameHeight == ScreenHeight &&
                  kFrameBytes == PictureSize,
              "the frame is the modules' Picture");
static_assert(kDacBytes == sizeof(Palette), "the DAC is the modules' Palette");

namespace {

// __restrict is a promise that indices, colours and pixels do not overlap.
void StoreRow(const uint8_t* __restrict src, size_t count, const uint32_t* __restrict colours,
              uint32_t* __restrict row) {
  for (size_t x = 0; x < count; ++x) row[x] = colours[src[x]];
}

#if defined(__SSE2__)
// Four pixels a store, past the cache; the row's start is 16-byte aligned.
void StreamRow(const uint8_t* src, int width, const uint32_t* colours, uint32_t* row) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    // The highest lane comes first in the arguments, so pixel x lands at the lowest address.
    const __m128i four = _mm_set_epi32(
        static_cast<int>(colours[src[x + 3]]), static_cast<int>(colours[src[x + 2]]),
        static_cast<int>(colours[src[x + 1]]), static_cast<int>(colours[src[x]]));
    // Faults unless the address is 16-byte aligned; steps of four pixels keep the row's alignment.
    _mm_stream_si128(reinterpret_cast<__m128i*>(row + x), four);
  }
  for (; x < width; ++x) row[x] = colours[src[x]];
}
#endif

}  // namespace

void Snapshot::TakeFrame(const uint8_t* video_memory) {
  // Shared by every taker, so that snapshots of different machines (the
  // screensaver's pictures in turn) never share a version.
  static std::atomic<uint64_t> last_version{0};
  std::copy_n(video_memory, frame.size(), frame.begin());
  // Incremented before use, so the first version is 1 and 0 keeps its meaning of unknown.
  frame_version = ++last_version;
}

void Snapshot::TakeDac(const uint8_t* dac_levels) {
  std::copy_n(dac_levels, dac.size(), dac.begin());
}

Change Snapshot::Follow(const Snapshot& now) {
  const Change c = ChangeSince(*this, now);
  if (c.frame) frame = now.frame;
  // Taken over even when the bytes proved equal: a snapshot of version 0 gains a known version
  // here, and the next comparison can skip the bytes.
  frame_version = now.frame_version;
  if (c.dac) dac = now.dac;
  return c;
}

Change ChangeSince(const Snapshot& before, const Snapshot& now) {
  Change c;
  if (before.frame_version != 0 && now.frame_version != 0) {
    // Equal bytes under two versions still count as a change, which costs a copy but no
    // comparison.
    c.frame = before.frame_version != now.frame_version;
  } else {
    c.frame = now.frame != before.frame;
  }
  c.dac = now.dac != before.dac;
  return c;
}

bool CycledOnce(const Dac& before, const Dac& now) {
  constexpr int kChannels = 3;
  bool uniform = true;
  for (int k = 0; k < kDacEntries; ++k) {
    const bool cycled = k >= FirstCycled && k <= LastCycled;
    // Entry 1 must hold what 2 held, and 255 wraps round to what 1 held; entry 0 is compared with
    // itself.
    const int from = !cycled ? k : k == LastCycled ? FirstCycled : k + 1;
    for (int c = 0; c < kChannels; ++c) {
      if (now[k * kChannels + c] != before[from * kChannels + c]) return false;
      if (cycled && now[k * kChannels + c] != now[FirstCycled * kChannels + c]) uniform = false;
    }
  }
  return !uniform;
}

void DacColours(const uint8_t* dac, uint32_t* colours, PixelOrder order) {
  const int red_shift = order == PixelOrder::kArgb ? 16 : 0;
  const int blue_shift = 16 - red_shift;
  for (int i = 0; i < kDacEntries; ++i) {
    const uint8_t* e = &dac[i * 3];
    // Level 32 becomes 8191 / 63 = 130. Levels must stay within 63: 64 would give 259, which wraps
    // to 3.
    colours[i] = 0xFF000000u | uint32_t{Level8(e[0])} << red_shift |
                 uint32_t{Level8(e[1])} << 8 | uint32_t{Level8(e[2])} << blue_shift;
  }
}

void Colourise(const uint8_t* indices, int width, int height, const uint32_t* colours,
               uint32_t* pixels, size_t pitch_bytes, Stores stores) {
  const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  // At width 320 this needs a pitch of 1280; any padding between rows must be left unwritten.
  if (stores == Stores::kCached && pitch_bytes == row_bytes) {
    // Rows back to back: one run.
    StoreRow(indices, static_cast<size_t>(width) * height, colours, pixels);
    return;
  }
  auto* base = reinterpret_cast<uint8_t*>(pixels);
#if defined(__SSE2__)
  bool streamed = false;
#endif
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * pitch_bytes);
    const uint8_t* src = indices + static_cast<size_t>(y) * width;
#if defined(__SSE2__)
    // Tested for each row, since the pitch may break alignment: with 1288 bytes, every other row
    // moves off by 8.
    if (stores == Stores::kStreaming && reinterpret_cast<uintptr_t>(row) % 16 == 0) {
      StreamRow(src, width, colours, row);
      streamed = true;
      continue;
    }
#endif
    StoreRow(src, static_cast<size_t>(width), colours, row);
  }
#if defined(__SSE2__)
  // Non-temporal stores are weakly ordered: they are all out before anyone
  // is told the pixels are there.
  if (streamed) _mm_sfence();
#else
  (void)stores;
#endif
}

}  // namespace screen
