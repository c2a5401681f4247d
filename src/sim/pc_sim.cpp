// The machine interface of src/pc/pc.h on the simulated PC.
#include <string>

#include "pc/pc.h"
#include "pc/runerror.h"
#include "sim/machine.h"

namespace {

using sim::Machine;

// A read of the run-time library; place is where the program called it.
void ReadInto(pc::FileHandle handle, void* buffer, uint16_t count, const void* place) {
  Machine& m = Machine::Current();
  const uint16_t error = m.files().Read(handle, buffer, count);
  // RunError does not return, so ReadInto comes back only after a full read.
  if (error != 0) m.RunError(static_cast<uint8_t>(error), place);
}

}  // namespace

namespace pc {

using sim::Machine;

void CallVideoBios(Registers& regs) { Machine::Current().CallVideoBios(regs); }

uint8_t ReadBiosRows() {
  Machine& m = Machine::Current();
  // Retraces due by now fire their hook first, so it sees the machine as it was before this read.
  m.vga().CatchUp();
  return m.bios().rows_byte();
}

uint8_t InPort(uint16_t port) { return Machine::Current().vga().In(port); }

void OutPort(uint16_t port, uint8_t value) { Machine::Current().vga().Out(port, value); }

// A block goes to the VGA whole, which makes its accesses one by one as
// OutPort and InPort do.
void OutPortBytes(uint16_t port, const uint8_t* bytes, uint16_t count) {
  Machine::Current().vga().OutBytes(port, bytes, count);
}

void InPortBytes(uint16_t port, uint8_t* bytes, uint16_t count) {
  Machine::Current().vga().InBytes(port, bytes, count);
}

Block VideoFrame() { return Machine::Current().vga().FrameBlock(); }

uint8_t ConsoleInputStatus() {
  Machine& m = Machine::Current();
  m.vga().CatchUp();
  bool waiting = false;
  // The run-time library's break handler ends the program on a console
  // break, without a message.
  if (!m.console().Status(waiting)) m.Halt(pc::BreakExitCode);
  // Reached only if no break came, since Halt unwinds; a break leaves no status event.
  sim::Event e{sim::Event::Kind::kConsoleStatus};
  e.value = waiting ? 0xFF : 0x00;
  // Ends an open palette transfer, so that a later DAC byte opens a new event behind this one and
  // the record stays in order.
  m.record().CloseTransfer();
  m.record().Add(std::move(e));
  return waiting ? 0xFF : 0x00;
}

uint8_t ConsoleReadRaw() {
  Machine& m = Machine::Current();
  m.vga().CatchUp();
  uint8_t ch = 0;
  if (!m.console().Read(m.real_time(), ch)) {
    throw sim::Fault{"console read with nothing typed would wait forever"};
  }
  sim::Event e{sim::Event::Kind::kConsoleRead};
  e.value = ch;
  m.record().CloseTransfer();
  m.record().Add(std::move(e));
  return ch;
}

Block AllocateBlock(uint32_t size) {
  Machine& m = Machine::Current();
  void* block = m.heap().Allocate(size);
  if (block == nullptr) m.RunError(pc::HeapExhaustedError, __builtin_return_address(0));
  return Block{static_cast<uint8_t*>(block)};
}

void ReleaseBlock(Block block, uint32_t size) {
  // size must be the figure given to AllocateBlock: 10 bytes released as 16 throw Fault, though
  // both take 16 bytes of the heap.
  Machine::Current().heap().Release(block.bytes, size);
}

uint32_t LargestFreeBlock() { return Machine::Current().heap().LargestFree(); }

uint16_t OpenFile(const char* name, FileHandle& handle) {
  // A failed open hands its code back instead of ending the program as ReadFile does, so the
  // caller must test it before using handle.
  return Machine::Current().files().Open(name, handle);
}

void ReadFile(FileHandle handle, void* buffer, uint16_t count) {
  // The return address is taken here because inside ReadInto it would point into this file, not at
  // the program's call.
  ReadInto(handle, buffer, count, __builtin_return_address(0));
}

void ReadFile(FileHandle handle, Block block, uint16_t count) {
  // The bytes arrive through the raw pointer, which the Block does not count, so the store is
  // noted by hand; for the frame, frame_stores would otherwise stand still while the picture
  // changed.
  ReadInto(handle, block.bytes, count, __builtin_return_address(0));
  block.NoteStore();
}

uint32_t FileSize(FileHandle handle) {
  Machine& m = Machine::Current();
  uint32_t size = 0;
  const uint16_t error = m.files().Size(handle, size);
  if (error != 0) m.RunError(static_cast<uint8_t>(error), __builtin_return_address(0));
  return size;
}

void CloseFile(FileHandle handle) {
  Machine& m = Machine::Current();
  const uint16_t error = m.files().Close(handle);
  if (error != 0) m.RunError(static_cast<uint8_t>(error), __builtin_return_address(0));
}

void WriteOutput(const char* text, uint16_t length) { Machine::Current().Write(text, length); }

void Halt(uint8_t exitCode) { Machine::Current().Halt(exitCode); }

}  // namespace pc
