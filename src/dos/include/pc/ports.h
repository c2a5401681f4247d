// The I/O ports on DOS: each access is the instruction itself, inline, since
// the show's loop does little else. A transfer of many bytes to or from one
// port is one rep outsb or rep insb, the CPU's own loop of the same port
// accesses in the same order. The string instructions take the address-size
// prefix, so that they step ESI or EDI and ECX, the 32-bit registers that
// g++ -m16 loads, and they run forwards (the start-up clears the direction
// flag, and what sets it clears it again). insb stores through ES, which is
// the program's own segment like DS.
#pragma once

#include <stdint.h>

namespace pc {

inline uint8_t InPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
  return value;
}

inline void OutPort(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "d"(port));
}

inline void OutPortBytes(uint16_t port, const uint8_t* bytes, uint16_t count) {
  uint32_t si = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
  uint32_t cx = count;
  asm volatile("addr32 rep outsb" : "+S"(si), "+c"(cx) : "d"(port) : "memory");
}

inline void InPortBytes(uint16_t port, uint8_t* bytes, uint16_t count) {
  uint32_t di = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
  uint32_t cx = count;
  asm volatile("addr32 rep insb" : "+D"(di), "+c"(cx) : "d"(port) : "memory");
}

}  // namespace pc
