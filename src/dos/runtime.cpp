// The run-time library of the DOS program: start-up and end, the heap, the
// picture file, standard output and the run-time-error report.
#include "dos/dos.h"
#include "dos/heap.h"
#include "pc/pc.h"
#include "pc/runerror.h"
#include "show/show.h"

namespace {

const uint8_t kBreakVector = 0x23;
const uint8_t kCriticalErrorVector = 0x24;
const uint16_t kIsCharacterDevice = 0x0080;  // bit 7 of the device information
// The most a Block can hold; a heap that cannot supply that much grows.
const uint32_t kLargestBlock = 0xFFFF;
// Paragraphs asked of DOS to learn the size of its largest free block: more
// than any block can be, so the call fails and reports the largest in BX.
const uint16_t kAllTheMemory = 0xFFFF;

const uint32_t kParagraph = 16;
// The heap takes a block of DOS's only while it has no free block of 64 KiB
// and only one larger than the largest it has: a few such are the most
// that conventional and upper memory hold.
const uint8_t kMostDosBlocks = 8;

dos::Heap heap;
// The blocks of DOS's memory beyond the program's own that the heap took.
uint16_t dos_blocks[kMostDosBlocks];
uint8_t dos_block_count;
dos::FarAddress saved_break_vector;
dos::FarAddress saved_critical_error_vector;
bool vectors_taken;

dos::DosRegisters DosCall(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  return dos::DosRegisters{ax, bx, cx, dx, dos_program_segment};
}

dos::FarAddress OwnHandler(void (*handler)()) {
  return dos::FarAddress{dos_program_segment,
                         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler))};
}

void TakeVectors() {
  saved_break_vector = dos::ReadVector(kBreakVector);
  saved_critical_error_vector = dos::ReadVector(kCriticalErrorVector);
  vectors_taken = true;
  dos::WriteVector(kBreakVector, OwnHandler(dos_break_handler));
  dos::WriteVector(kCriticalErrorVector, OwnHandler(dos_critical_error_handler));
}

void GiveBackVectors() {
  if (!vectors_taken) return;
  dos::WriteVector(kBreakVector, saved_break_vector);
  dos::WriteVector(kCriticalErrorVector, saved_critical_error_vector);
  vectors_taken = false;
}

// Writes the report for code at place to standard output.
void WriteRunErrorReport(uint8_t code, const void* place) {
  // The place is the offset in the program's segment, as the link map
  // shows it; the segment is given relative to the program's own.
  char report[pc::RunErrorReportSize];
  const uint16_t length = pc::FormatRunErrorReport(
      code, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place)), report);
  pc::WriteOutput(report, length);
}

// DOS gives a program the whole of the block it loads it into, which for a
// program loaded high (LH) is an upper memory block of a few dozen KiB,
// while conventional memory lies free below. Whenever the heap has no free
// block as large as a Block can be, it takes the largest block DOS still
// has as a further range, as long as that one is larger than any the heap
// has. Loaded low into the largest block, the program seldom needs one.
void GrowHeap() {
  while (heap.LargestFree() < kLargestBlock && dos_block_count < kMostDosBlocks) {
    dos::DosRegisters largest = DosCall(dos::kAllocateMemory, kAllTheMemory);
    if (!dos::CallDos(largest) ||
        uint32_t{largest.bx} * kParagraph <= heap.LargestFree()) {
      return;
    }
    dos::DosRegisters take = DosCall(dos::kAllocateMemory, largest.bx);
    if (dos::CallDos(take)) return;
    dos_blocks[dos_block_count++] = take.ax;
    heap.Add(take.ax, static_cast<uint16_t>(take.ax + largest.bx));
  }
}

// Gives the blocks of GrowHeap back to DOS, at every end of the program.
void GiveBackDosBlocks() {
  while (dos_block_count != 0) {
    uint16_t ax = dos::kFreeMemory;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w[block], %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        : "+a"(ax)
        : [block] "r"(dos_blocks[--dos_block_count])
        : "memory", "cc");
  }
}

[[noreturn]] void Terminate(uint8_t exit_code) {
  dos::DosRegisters r = DosCall(dos::kEndProgram | exit_code);
  dos::CallDos(r);
  __builtin_unreachable();
}

// A file call that DOS refused ends the program with DOS's error code.
void CallFileService(dos::DosRegisters& r, const void* place) {
  if (dos::CallDos(r)) dos::RunError(static_cast<uint8_t>(r.ax), place);
}

// A read of count bytes to at; place is where the program called for it.
void ReadInto(pc::FileHandle handle, dos::FarAddress at, uint16_t count, const void* place) {
  dos::DosRegisters r = DosCall(dos::kRead, handle, count, at.offset);
  r.ds = at.segment;
  CallFileService(r, place);
  if (r.ax != count) dos::RunError(pc::ShortReadError, place);
}

uint32_t Seek(pc::FileHandle handle, uint16_t method, uint32_t position, const void* place) {
  dos::DosRegisters r = DosCall(method, handle, static_cast<uint16_t>(position >> 16),
                                  static_cast<uint16_t>(position));
  CallFileService(r, place);
  return static_cast<uint32_t>(r.dx) << 16 | r.ax;
}

}  // namespace

namespace dos {

FarAddress ReadVector(uint8_t vector) {
  uint16_t segment, offset;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %%dx\n\t"
      "popw %%es"
      : "=b"(offset), "=d"(segment)
      : "a"(static_cast<uint16_t>(kGetVector | vector))
      : "memory", "cc");
  return FarAddress{segment, offset};
}

void WriteVector(uint8_t vector, FarAddress handler) {
  DosRegisters r{static_cast<uint16_t>(kSetVector | vector), 0, 0, handler.offset,
                 handler.segment};
  CallDos(r);
}

FreeRange ReadFreeRange(uint16_t segment) {
  const pc::Block at{segment};
  return FreeRange{
      static_cast<uint16_t>(pc::ReadByte(at, 0) | pc::ReadByte(at, 1) << 8),
      static_cast<uint16_t>(pc::ReadByte(at, 2) | pc::ReadByte(at, 3) << 8)};
}

void WriteFreeRange(uint16_t segment, FreeRange range) {
  const pc::Block at{segment};
  pc::WriteByte(at, 0, static_cast<uint8_t>(range.next));
  pc::WriteByte(at, 1, static_cast<uint8_t>(range.next >> 8));
  pc::WriteByte(at, 2, static_cast<uint8_t>(range.paragraphs));
  pc::WriteByte(at, 3, static_cast<uint8_t>(range.paragraphs >> 8));
}

bool CallDos(DosRegisters& regs) {
  uint16_t ax = regs.ax, bx = regs.bx, cx = regs.cx, dx = regs.dx;
  bool carry;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w[segment], %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry)
      : [segment] "S"(regs.ds)
      : "memory");
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  return carry;
}

void RunError(uint8_t code, const void* place) {
  WriteRunErrorReport(code, place);
  pc::Halt(code);
}

}  // namespace dos

// Entered from the start-up on the program's own stack, with static storage
// zeroed.
extern "C" [[noreturn]] void dos_main() {
  const uint16_t paragraphs =
      static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__program_paragraphs));
  heap.Init(static_cast<uint16_t>(dos_program_segment + paragraphs), dos_memory_top);
  TakeVectors();
  RunProgram();
}

// DOS gave less memory than the program itself needs, so there is no heap
// at all. Static storage may lie beyond that memory and has not been
// touched; no vector has been taken yet.
extern "C" [[noreturn]] void dos_no_memory() {
  WriteRunErrorReport(pc::HeapExhaustedError, __builtin_return_address(0));
  Terminate(pc::HeapExhaustedError);
}

// From the break handler, inside the console call that met the break.
extern "C" [[noreturn]] void dos_break() { pc::Halt(pc::BreakExitCode); }

namespace pc {

Block AllocateBlock(uint32_t size) {
  GrowHeap();
  const uint16_t block = heap.Allocate(size);
  if (block == 0) dos::RunError(pc::HeapExhaustedError, __builtin_return_address(0));
  return Block{block};
}

void ReleaseBlock(Block block, uint32_t size) { heap.Release(block.segment, size); }

uint32_t LargestFreeBlock() {
  GrowHeap();
  return heap.LargestFree();
}

uint16_t OpenFile(const char* name, FileHandle& handle) {
  const dos::FarAddress at = dos::ToFar(name);
  dos::DosRegisters r = DosCall(dos::kOpenForReadWrite, 0, 0, at.offset);
  r.ds = at.segment;
  if (dos::CallDos(r)) return r.ax;
  // A name DOS resolves to a character device (a device driver's name, CON
  // or NUL with any extension) opens too, but a device never ends or may
  // wait forever: only a file on a disk is a picture.
  dos::DosRegisters info = DosCall(dos::kGetDeviceInformation, r.ax);
  if (!dos::CallDos(info) && (info.dx & kIsCharacterDevice) != 0) {
    dos::DosRegisters close = DosCall(dos::kClose, r.ax);
    dos::CallDos(close);
    return pc::AccessDenied;
  }
  handle = r.ax;
  return 0;
}

void ReadFile(FileHandle handle, void* buffer, uint16_t count) {
  ReadInto(handle, dos::ToFar(buffer), count, __builtin_return_address(0));
}

void ReadFile(FileHandle handle, Block block, uint16_t count) {
  ReadInto(handle, dos::FarAddress{block.segment, 0}, count, __builtin_return_address(0));
}

uint32_t FileSize(FileHandle handle) {
  const void* place = __builtin_return_address(0);
  const uint32_t position = Seek(handle, dos::kSeekFromCurrent, 0, place);
  const uint32_t size = Seek(handle, dos::kSeekFromEnd, 0, place);
  Seek(handle, dos::kSeekFromStart, position, place);
  return size;
}

void CloseFile(FileHandle handle) {
  dos::DosRegisters r = DosCall(dos::kClose, handle);
  CallFileService(r, __builtin_return_address(0));
}

void WriteOutput(const char* text, uint16_t length) {
  // A write of 0 bytes would cut a redirected output file at its position.
  if (length == 0) return;
  const dos::FarAddress at = dos::ToFar(text);
  dos::DosRegisters r = DosCall(dos::kWrite, dos::kStandardOutput, length, at.offset);
  r.ds = at.segment;
  dos::CallDos(r);
}

void Halt(uint8_t exit_code) {
  GiveBackVectors();
  GiveBackDosBlocks();
  Terminate(exit_code);
}

}  // namespace pc
