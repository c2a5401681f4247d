// Decoders that never finish, as a decoding library might not on a hostile
// file, for the tests of the child's limits: each is ended by one of them.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "decode/decode.h"

namespace misbehaving {

// AddressSanitizer reserves terabytes of address space for itself: there
// the child has no limit of address space, and a program under one does
// not start.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline volatile uint64_t spins = 0;

// Spins until its limit of processor time ends it.
inline decode::Decoded Loop(const uint8_t*, size_t) {
  for (;;) spins = spins + 1;
}

// Waits for nothing until the clock's limit ends it, using no processor
// time.
inline decode::Decoded Sleep(const uint8_t*, size_t) {
  for (;;) pause();
}

// Takes memory a megabyte at a time and touches it, as a decoder does that
// believes a header.
inline decode::Decoded Hoard(const uint8_t*, size_t) {
  std::list<std::vector<uint8_t>> held;
  for (;;) held.emplace_back(size_t{1} << 20, 1);
}

}  // namespace misbehaving
