// The test system: the DOS services that the programs under test call, over
// files that the boot sector has read into memory, with the programs'
// standard output on COM1 and a report of the run on COM2 (floppy.h).
//
// It keeps DOS's own structures where programs see them: a program segment
// prefix (PSP) in front of each program, the memory in a chain of memory
// control blocks (MCB), the vectors in the interrupt table. Files are read
// only; handles 0 to 2 are the console, whose output goes to COM1.
#include <stdint.h>

#include "floppy.h"

namespace testdos {

// The caller's registers as the entry points of system.S save them.
struct Frame {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint16_t es, ds, ip, cs, flags;
};
// 21 words, as system.S copies them.
const uint16_t kFrameSize = 42;
static_assert(__builtin_offsetof(Frame, flags) + 2 == kFrameSize, "no gaps in the frame");

}  // namespace testdos

extern "C" {
testdos::Frame system_frame;
uint16_t system_caller_ss;
uint32_t system_caller_esp;
extern uint8_t __image_end[];
[[noreturn]] void system_stop();
}

namespace {

using testdos::Frame;
Frame& F = system_frame;

// --- The PC.

const uint16_t kOutputPort = 0x3F8;  // COM1: the programs' standard output
const uint16_t kReportPort = 0x2F8;  // COM2: the report
const uint32_t kBiosMemoryKb = 0x413;
const uint32_t kBiosVideoMode = 0x449;
const uint32_t kFrameAddress = 0xA0000;
const uint16_t kDacReadIndex = 0x3C7;
const uint16_t kDacData = 0x3C9;

uint8_t InPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
  return value;
}

void OutPort(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "d"(port)); }

// Memory anywhere below 1 MiB, by its linear address: segment = address /
// 16, offset = address mod 16, with ES reloaded for each access.
uint8_t Peek(uint32_t linear) {
  uint8_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movb %%es:(%2), %0\n\t"
      "popw %%es"
      : "=q"(value)
      : "r"(static_cast<uint16_t>(linear >> 4)), "r"(linear & 15)
      : "memory");
  return value;
}

void Poke(uint32_t linear, uint8_t value) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %w0, %%es\n\t"
      "movb %2, %%es:(%1)\n\t"
      "popw %%es"
      :
      : "r"(static_cast<uint16_t>(linear >> 4)), "r"(linear & 15), "q"(value)
      : "memory");
}

uint16_t Peek16(uint32_t linear) { return Peek(linear) | Peek(linear + 1) << 8; }

void Poke16(uint32_t linear, uint16_t value) {
  Poke(linear, static_cast<uint8_t>(value));
  Poke(linear + 1, static_cast<uint8_t>(value >> 8));
}

void Copy(uint32_t to, uint32_t from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Poke(to + i, Peek(from + i));
}

void Fill(uint32_t to, uint8_t value, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Poke(to + i, value);
}

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The linear address of the system's own storage: it runs at offset 0 of
// the segment that the boot sector loaded it to.
uint32_t Own(const void* p) {
  return floppy::kLoadAddress + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// A 16550 without FIFO, 115200 baud (divisor 1), 8 data bits, no parity,
// one stop bit, no interrupts.
void InitSerial(uint16_t base) {
  OutPort(base + 3, 0x80);  // line control: the divisor latch
  OutPort(base + 0, 1);
  OutPort(base + 1, 0);
  OutPort(base + 3, 0x03);  // line control: 8N1
  OutPort(base + 1, 0);     // interrupt enable: none
}

// Line status bit 5: the transmit register is free; bit 6: the last byte
// has left the line too.
void SerialPut(uint16_t base, uint8_t byte) {
  while ((InPort(base + 5) & 0x20) == 0) {
  }
  OutPort(base, byte);
}

void SerialDrain(uint16_t base) {
  while ((InPort(base + 5) & 0x40) == 0) {
  }
}

void Report(const char* text) {
  while (*text != 0) SerialPut(kReportPort, static_cast<uint8_t>(*text++));
}

void ReportHex(uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    SerialPut(kReportPort, static_cast<uint8_t>("0123456789ABCDEF"[(value >> shift) & 15]));
  }
}

void ReportDecimal(uint16_t value) {
  char digits[6];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) SerialPut(kReportPort, static_cast<uint8_t>(digits[--n]));
}

[[noreturn]] void Stop() {
  SerialDrain(kOutputPort);
  SerialDrain(kReportPort);
  system_stop();
}

// --- The caller's registers.

uint8_t AH() { return static_cast<uint8_t>(F.eax >> 8); }
uint8_t AL() { return static_cast<uint8_t>(F.eax); }
uint16_t BX() { return static_cast<uint16_t>(F.ebx); }
uint16_t CX() { return static_cast<uint16_t>(F.ecx); }
uint16_t DX() { return static_cast<uint16_t>(F.edx); }
uint8_t DL() { return static_cast<uint8_t>(F.edx); }

// DOS sets the 16-bit registers and leaves the upper halves alone.
void SetLow(uint32_t& reg, uint16_t value) { reg = (reg & 0xFFFF0000u) | value; }
void SetAL(uint8_t value) { F.eax = (F.eax & 0xFFFFFF00u) | value; }

const uint16_t kCarry = 0x0001;

void Fail(uint16_t error) {
  SetLow(F.eax, error);
  F.flags |= kCarry;
}

// DOS's error codes.
const uint16_t kInvalidFunction = 1;
const uint16_t kFileNotFound = 2;
const uint16_t kTooManyOpenFiles = 4;
const uint16_t kAccessDenied = 5;
const uint16_t kInvalidHandle = 6;
const uint16_t kArenaDestroyed = 7;
const uint16_t kNotEnoughMemory = 8;
const uint16_t kInvalidBlock = 9;
const uint16_t kInvalidFormat = 11;
const uint16_t kSeekError = 25;

// --- The files the boot sector loaded.

const floppy::Directory& Files() { return *reinterpret_cast<const floppy::Directory*>(__image_end); }

uint32_t FileAddress(const floppy::FileEntry& file) {
  return floppy::kLoadAddress + static_cast<uint32_t>(file.sector - 1) * floppy::kSectorSize;
}

const uint16_t kNameSize = 13;

// The file part of a name as DOS takes it: without drive and directories,
// in upper case. False when it does not fit 8.3.
bool FileName(uint32_t from, char (&name)[kNameSize]) {
  uint16_t length = 0;
  for (uint16_t i = 0; i < 128; ++i) {
    const char c = static_cast<char>(Peek(from + i));
    if (c == 0 || c == ' ' || c == '\r') break;
    if (c == '\\' || c == '/' || c == ':') {
      length = 0;
      continue;
    }
    if (length == kNameSize - 1) return false;
    name[length++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  name[length] = 0;
  return length > 0;
}

bool SameName(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

int FindFile(const char* name) {
  const floppy::Directory& files = Files();
  for (int i = 0; i < files.file_count; ++i) {
    if (SameName(files.files[i].name, name)) return i;
  }
  return -1;
}

// --- Handles: 0 to 2 the console, then the open files.

const uint16_t kFirstFileHandle = 5;
const int kOpenFiles = 8;

struct OpenFile {
  bool open;
  uint8_t file;
  uint16_t owner;  // the PSP of the program that opened it
  uint32_t position;
};
OpenFile OpenFiles[kOpenFiles];

OpenFile* Handle(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kFirstFileHandle + kOpenFiles) return nullptr;
  OpenFile& f = OpenFiles[handle - kFirstFileHandle];
  return f.open ? &f : nullptr;
}

bool IsConsole(uint16_t handle) { return handle <= 2; }

// --- Memory: a chain of MCBs, each a paragraph in front of its block:
// 'M' (another follows) or 'Z' (the last), the owner's PSP (0: free), the
// block's size in paragraphs.

const uint8_t kMiddle = 'M';
const uint8_t kLast = 'Z';
uint16_t ArenaStart;
uint16_t CurrentPsp;

uint8_t McbType(uint16_t mcb) { return Peek(Linear(mcb, 0)); }
uint16_t McbOwner(uint16_t mcb) { return Peek16(Linear(mcb, 1)); }
uint16_t McbSize(uint16_t mcb) { return Peek16(Linear(mcb, 3)); }
uint16_t McbNext(uint16_t mcb) { return static_cast<uint16_t>(mcb + 1 + McbSize(mcb)); }

void SetMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size) {
  Poke(Linear(mcb, 0), type);
  Poke16(Linear(mcb, 1), owner);
  Poke16(Linear(mcb, 3), size);
}

bool ArenaIntact() {
  for (uint16_t mcb = ArenaStart;; mcb = McbNext(mcb)) {
    const uint8_t type = McbType(mcb);
    if (type == kLast) return true;
    if (type != kMiddle) return false;
  }
}

// Joins every free block with the free blocks right behind it.
void JoinFree() {
  for (uint16_t mcb = ArenaStart; McbType(mcb) == kMiddle;) {
    const uint16_t next = McbNext(mcb);
    if (McbOwner(mcb) == 0 && McbOwner(next) == 0) {
      SetMcb(mcb, McbType(next), 0, static_cast<uint16_t>(McbSize(mcb) + 1 + McbSize(next)));
    } else {
      mcb = next;
    }
  }
}

// Cuts the block at mcb to size paragraphs; the rest becomes a free block.
void Split(uint16_t mcb, uint16_t size) {
  const uint16_t whole = McbSize(mcb);
  if (whole <= size) return;
  const uint16_t rest = static_cast<uint16_t>(mcb + 1 + size);
  SetMcb(rest, McbType(mcb), 0, static_cast<uint16_t>(whole - size - 1));
  SetMcb(mcb, kMiddle, McbOwner(mcb), size);
}

uint16_t LargestFree() {
  uint16_t largest = 0;
  for (uint16_t mcb = ArenaStart;; mcb = McbNext(mcb)) {
    if (McbOwner(mcb) == 0 && McbSize(mcb) > largest) largest = McbSize(mcb);
    if (McbType(mcb) == kLast) return largest;
  }
}

// The first free block of size paragraphs or more, for owner: its segment,
// or 0.
uint16_t Allocate(uint16_t size, uint16_t owner) {
  for (uint16_t mcb = ArenaStart;; mcb = McbNext(mcb)) {
    if (McbOwner(mcb) == 0 && McbSize(mcb) >= size) {
      Split(mcb, size);
      SetMcb(mcb, McbType(mcb), owner, McbSize(mcb));
      return static_cast<uint16_t>(mcb + 1);
    }
    if (McbType(mcb) == kLast) return 0;
  }
}

// The MCB of the block at segment, or 0 when no block starts there.
uint16_t BlockMcb(uint16_t segment) {
  for (uint16_t mcb = ArenaStart;; mcb = McbNext(mcb)) {
    if (mcb + 1 == segment) return McbOwner(mcb) != 0 ? mcb : 0;
    if (McbType(mcb) == kLast) return 0;
  }
}

void FreeOwnedBy(uint16_t psp) {
  for (uint16_t mcb = ArenaStart;; mcb = McbNext(mcb)) {
    if (McbOwner(mcb) == psp) SetMcb(mcb, McbType(mcb), 0, McbSize(mcb));
    if (McbType(mcb) == kLast) break;
  }
  JoinFree();
}

// 4Ah: the block at segment to size paragraphs, taking the free blocks
// behind it when it grows. On failure, the most it could have.
bool Resize(uint16_t segment, uint16_t size, uint16_t& most) {
  const uint16_t mcb = BlockMcb(segment);
  const uint16_t had = McbSize(mcb);
  while (McbType(mcb) == kMiddle && McbOwner(McbNext(mcb)) == 0) {
    const uint16_t next = McbNext(mcb);
    SetMcb(mcb, McbType(next), McbOwner(mcb), static_cast<uint16_t>(McbSize(mcb) + 1 + McbSize(next)));
  }
  most = McbSize(mcb);
  if (most < size) {
    Split(mcb, had);
    return false;
  }
  Split(mcb, size);
  return true;
}

// --- Programs.

const uint16_t kPspSize = 0x100;
const int kMostPrograms = 4;
using testdos::kFrameSize;
// Room for a program's stack at least, besides its image.
const uint16_t kLeastStack = 0x400;

struct Program {
  uint16_t psp;
  char name[kNameSize];
  uint16_t parent_ss;  // where the parent's int 21h/4B00h frame lies
  uint32_t parent_esp;
};
Program Programs[kMostPrograms];
int ProgramCount;
uint16_t LastExitCode;

uint32_t Vector(uint8_t number) { return static_cast<uint32_t>(number) * 4; }

void PutText(uint32_t to, const char* text) {
  while (*text != 0) Poke(to++, static_cast<uint8_t>(*text++));
  Poke(to, 0);
}

// A blank FCB: drive 0, a name of spaces.
void BlankFcb(uint32_t fcb) {
  Poke(fcb, 0);
  Fill(fcb + 1, ' ', 11);
}

// Loads the file name as a new program with the command tail (length bytes
// at tail) and makes it the program that the way back from the current
// service enters. 0, or DOS's error code.
uint16_t Start(const char* name, uint32_t tail, uint8_t length) {
  const int file = FindFile(name);
  if (file < 0) return kFileNotFound;
  const floppy::FileEntry& entry = Files().files[file];
  const uint32_t image = FileAddress(entry);
  if (Peek16(image) == 0x5A4D || Peek16(image) == 0x4D5A) return kInvalidFormat;  // "MZ": .EXE
  if (ProgramCount == kMostPrograms || !ArenaIntact()) return kNotEnoughMemory;

  // The environment: one string, then the count 1 and the program's path.
  const uint16_t environment = Allocate(3, 0xFFFF);
  if (environment == 0) return kNotEnoughMemory;
  const uint32_t env = Linear(environment, 0);
  PutText(env, "PATH=A:\\");
  Poke(env + 9, 0);
  Poke16(env + 10, 1);
  Poke(env + 12, 'A');
  Poke(env + 13, ':');
  Poke(env + 14, '\\');
  PutText(env + 15, name);

  // A .COM program gets the largest block.
  const uint16_t size = LargestFree();
  if (static_cast<uint32_t>(size) * 16 < kPspSize + entry.size + kLeastStack) {
    FreeOwnedBy(0xFFFF);
    return kNotEnoughMemory;
  }
  const uint16_t psp = Allocate(size, 0xFFFF);
  SetMcb(psp - 1, McbType(psp - 1), psp, size);
  SetMcb(environment - 1, McbType(environment - 1), psp, McbSize(environment - 1));

  const uint32_t at = Linear(psp, 0);
  Fill(at, 0, kPspSize);
  Poke16(at + 0x00, 0x20CD);                          // int 20h
  Poke16(at + 0x02, static_cast<uint16_t>(psp + size));  // the segment past its memory
  Poke16(at + 0x0A, F.ip);                            // int 22h: where the parent goes on
  Poke16(at + 0x0C, F.cs);
  Copy(at + 0x0E, Vector(0x23), 8);                   // int 23h and 24h as they were
  Poke16(at + 0x16, ProgramCount > 0 ? CurrentPsp : psp);
  for (int i = 0; i < 20; ++i) Poke(at + 0x18 + i, i < 3 ? i : 0xFF);  // handle table
  Poke16(at + 0x2C, environment);
  Poke16(at + 0x32, 20);
  Poke16(at + 0x34, 0x18);
  Poke16(at + 0x36, psp);
  Poke(at + 0x50, 0xCD);                              // int 21h, retf
  Poke(at + 0x51, 0x21);
  Poke(at + 0x52, 0xCB);
  BlankFcb(at + 0x5C);
  BlankFcb(at + 0x6C);
  if (length > 126) length = 126;
  Poke(at + 0x80, length);
  Copy(at + 0x81, tail, length);
  Poke(at + 0x81 + length, '\r');
  Copy(at + kPspSize, image, entry.size);

  Program& p = Programs[ProgramCount++];
  p.psp = psp;
  for (int i = 0; i < kNameSize; ++i) p.name[i] = name[i];
  p.parent_ss = system_caller_ss;
  p.parent_esp = system_caller_esp;
  CurrentPsp = psp;

  // CS = DS = ES = SS = the PSP, IP = 100h, interrupts on, and a word 0 on
  // top of the stack, so that a near return reaches the int 20h at PSP:0.
  const uint32_t memory = static_cast<uint32_t>(size) * 16;
  const uint16_t top = static_cast<uint16_t>((memory < 0x10000 ? memory : 0x10000) - 2);
  Poke16(Linear(psp, top), 0);
  F = Frame{};
  F.ds = F.es = F.cs = psp;
  F.ip = kPspSize;
  F.flags = 0x0202;
  system_caller_ss = psp;
  system_caller_esp = static_cast<uint16_t>(top - kFrameSize);
  return 0;
}

// The end of the current program: the report line, its files closed, its
// memory freed, int 23h and 24h as they were at its start, and the way
// back into its parent's EXEC, which succeeds. The first program's end is
// the end of the run.
void EndProgram(uint8_t code) {
  const Program& p = Programs[--ProgramCount];
  Report("exit ");
  Report(p.name);
  Report(" ");
  ReportDecimal(code);
  Report(" ");
  ReportHex(Peek(kBiosVideoMode), 2);
  Report("\n");
  if (ProgramCount == 0) Stop();

  Copy(Vector(0x23), Linear(p.psp, 0x0E), 8);
  for (OpenFile& f : OpenFiles) {
    if (f.owner == p.psp) f.open = false;
  }
  FreeOwnedBy(p.psp);
  LastExitCode = code;
  CurrentPsp = Programs[ProgramCount - 1].psp;
  system_caller_ss = p.parent_ss;
  system_caller_esp = p.parent_esp;
  Copy(Own(&F), Linear(p.parent_ss, static_cast<uint16_t>(p.parent_esp)), kFrameSize);
  F.flags &= ~kCarry;
}

// --- The console.

// The program polls for a key with 0Bh; at the key_at-th poll the report
// gets the screen, then a key arrives.
uint16_t Polls;
bool KeyWaiting;
const uint8_t kKey = '\r';

// The system is real-mode code: when the machine status word says
// protected mode (PE, bit 0), the CPU runs it in virtual-8086 mode, for a
// monitor that reflected the program's int 21h to it.
bool Virtual8086() {
  uint16_t msw;
  asm volatile("smsw %0" : "=r"(msw));
  return (msw & 1) != 0;
}

void ReportScreen() {
  Report("frame ");
  ReportHex(Peek(kBiosVideoMode), 2);
  Report(Virtual8086() ? " 1\n" : " 0\n");
  for (uint16_t i = 0; i < floppy::kFrameBytes; ++i) SerialPut(kReportPort, Peek(kFrameAddress + i));
  OutPort(kDacReadIndex, 0);
  for (uint16_t i = 0; i < floppy::kDacBytes; ++i) SerialPut(kReportPort, InPort(kDacData));
}

uint8_t ConsoleStatus() {
  if (!KeyWaiting && ++Polls == Files().key_at) {
    ReportScreen();
    KeyWaiting = true;
  }
  return KeyWaiting ? 0xFF : 0x00;
}

// 07h and 08h would wait for a key; one is always there when asked for.
uint8_t ReadKey() {
  KeyWaiting = false;
  return kKey;
}

void WriteConsole(uint32_t from, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) SerialPut(kOutputPort, Peek(from + i));
}

// --- The services.

void Open() {
  char name[kNameSize];
  const int file = FileName(Linear(F.ds, DX()), name) ? FindFile(name) : -1;
  if (file < 0) return Fail(kFileNotFound);
  for (int i = 0; i < kOpenFiles; ++i) {
    OpenFile& f = OpenFiles[i];
    if (f.open) continue;
    f = OpenFile{true, static_cast<uint8_t>(file), CurrentPsp, 0};
    SetLow(F.eax, static_cast<uint16_t>(kFirstFileHandle + i));
    return;
  }
  Fail(kTooManyOpenFiles);
}

void Close() {
  OpenFile* f = Handle(BX());
  if (f != nullptr) {
    f->open = false;
  } else if (!IsConsole(BX())) {
    Fail(kInvalidHandle);
  }
}

void Read() {
  if (IsConsole(BX())) return SetLow(F.eax, 0);  // no input: the end at once
  OpenFile* f = Handle(BX());
  if (f == nullptr) return Fail(kInvalidHandle);
  const floppy::FileEntry& entry = Files().files[f->file];
  uint32_t count = CX();
  if (f->position >= entry.size) count = 0;
  if (count > entry.size - f->position) count = entry.size - f->position;
  Copy(Linear(F.ds, DX()), FileAddress(entry) + f->position, count);
  f->position += count;
  SetLow(F.eax, static_cast<uint16_t>(count));
}

void Write() {
  if (Handle(BX()) != nullptr) return Fail(kAccessDenied);
  if (!IsConsole(BX())) return Fail(kInvalidHandle);
  WriteConsole(Linear(F.ds, DX()), CX());
  SetLow(F.eax, CX());
}

void Seek() {
  const uint32_t offset = static_cast<uint32_t>(CX()) << 16 | DX();
  uint32_t position = 0;
  if (!IsConsole(BX())) {
    OpenFile* f = Handle(BX());
    if (f == nullptr) return Fail(kInvalidHandle);
    const uint8_t method = AL();
    if (method > 2) return Fail(kInvalidFunction);
    const int64_t base = method == 0 ? 0 : method == 1 ? f->position : Files().files[f->file].size;
    const int64_t to = base + static_cast<int32_t>(offset);
    if (to < 0) return Fail(kSeekError);
    f->position = static_cast<uint32_t>(to);
    position = f->position;
  }
  SetLow(F.eax, static_cast<uint16_t>(position));
  SetLow(F.edx, static_cast<uint16_t>(position >> 16));
}

// 4400h: bit 7 set for a character device (bits 0 and 1: console input and
// output, bit 6: not at its end); for a file the drive in bits 0 to 5 (0:
// A:) and bit 6: not written.
void DeviceInformation() {
  if (AL() != 0x00) return Fail(kInvalidFunction);
  uint16_t info;
  if (IsConsole(BX())) {
    info = 0x00C3;
  } else if (Handle(BX()) != nullptr) {
    info = 0x0040;
  } else {
    return Fail(kInvalidHandle);
  }
  SetLow(F.edx, info);
  SetLow(F.eax, info);
}

void AllocateMemory() {
  if (!ArenaIntact()) return Fail(kArenaDestroyed);
  const uint16_t segment = Allocate(BX(), CurrentPsp);
  if (segment == 0) {
    SetLow(F.ebx, LargestFree());
    return Fail(kNotEnoughMemory);
  }
  SetLow(F.eax, segment);
}

void FreeMemory() {
  if (!ArenaIntact()) return Fail(kArenaDestroyed);
  const uint16_t mcb = BlockMcb(F.es);
  if (mcb == 0) return Fail(kInvalidBlock);
  SetMcb(mcb, McbType(mcb), 0, McbSize(mcb));
  JoinFree();
}

void ResizeMemory() {
  if (!ArenaIntact()) return Fail(kArenaDestroyed);
  if (BlockMcb(F.es) == 0) return Fail(kInvalidBlock);
  uint16_t most;
  if (!Resize(F.es, BX(), most)) {
    SetLow(F.ebx, most);
    Fail(kNotEnoughMemory);
  }
}

// 4B00h: load and run, DS:DX the name, ES:BX the parameter block, whose
// word at 2 and 4 point at the command tail (a length byte, the text).
void Exec() {
  if (AL() != 0x00) return Fail(kInvalidFunction);
  char name[kNameSize];
  if (!FileName(Linear(F.ds, DX()), name)) return Fail(kFileNotFound);
  const uint32_t block = Linear(F.es, BX());
  const uint32_t tail = Linear(Peek16(block + 4), Peek16(block + 2));
  const uint16_t error = Start(name, tail + 1, Peek(tail));
  if (error != 0) Fail(error);
}

void Unsupported() {
  Report("unsupported 21h/");
  ReportHex(AH(), 2);
  Report("\n");
  Fail(kInvalidFunction);
}

}  // namespace

extern "C" void system_service() {
  F.flags &= ~kCarry;
  switch (AH()) {
    case 0x02:
      return SerialPut(kOutputPort, DL());
    case 0x07:
    case 0x08:
      return SetAL(ReadKey());
    case 0x09: {
      const uint32_t text = Linear(F.ds, DX());
      for (uint32_t i = 0; Peek(text + i) != '$'; ++i) SerialPut(kOutputPort, Peek(text + i));
      return;
    }
    case 0x0B:
      return SetAL(ConsoleStatus());
    case 0x19:
      return SetAL(0);  // drive A:
    case 0x25:
      Poke16(Vector(AL()), DX());
      Poke16(Vector(AL()) + 2, F.ds);
      return;
    case 0x30:
      SetLow(F.eax, 0x0005);  // version 5.0
      SetLow(F.ebx, 0);
      SetLow(F.ecx, 0);
      return;
    case 0x35:
      SetLow(F.ebx, Peek16(Vector(AL())));
      F.es = Peek16(Vector(AL()) + 2);
      return;
    case 0x3D:
      return Open();
    case 0x3E:
      return Close();
    case 0x3F:
      return Read();
    case 0x40:
      return Write();
    case 0x42:
      return Seek();
    case 0x44:
      return DeviceInformation();
    case 0x48:
      return AllocateMemory();
    case 0x49:
      return FreeMemory();
    case 0x4A:
      return ResizeMemory();
    case 0x4B:
      return Exec();
    case 0x4C:
      return EndProgram(AL());
    case 0x4D:
      return SetLow(F.eax, LastExitCode);
    case 0x50:
      CurrentPsp = BX();
      return;
    case 0x51:
    case 0x62:
      return SetLow(F.ebx, CurrentPsp);
    default:
      return Unsupported();
  }
}

extern "C" void system_end_program_0() { EndProgram(0); }

extern "C" [[noreturn]] void system_fault(uint32_t number, uint32_t cs, uint32_t ip) {
  Report("fault ");
  ReportHex(number, 2);
  Report(" ");
  ReportHex(cs, 4);
  Report(":");
  ReportHex(ip, 4);
  Report("\n");
  Stop();
}

// From the boot sector's start: the memory behind the loaded sectors up to
// the end of conventional memory (the BIOS's count of KiB) as one free
// block, and the first program of the directory's command line started.
extern "C" void system_main(uint32_t sectors) {
  InitSerial(kOutputPort);
  InitSerial(kReportPort);
  ArenaStart = static_cast<uint16_t>(floppy::kLoadAddress / 16 + sectors * (floppy::kSectorSize / 16));
  const uint16_t top = static_cast<uint16_t>(Peek16(kBiosMemoryKb) * 64);
  SetMcb(ArenaStart, kLast, 0, static_cast<uint16_t>(top - ArenaStart - 1));

  // The command line: the program's name, then its tail from the space on.
  const char* command = Files().command;
  char name[kNameSize];
  uint8_t length = 0;
  while (command[length] != 0 && command[length] != ' ' && length < kNameSize - 1) {
    name[length] = command[length];
    ++length;
  }
  name[length] = 0;
  uint8_t tail = 0;
  while (command[length + tail] != 0) ++tail;
  const uint16_t error = Start(name, Own(command + length), tail);
  if (error != 0) {
    Report("error cannot start the first program, DOS error ");
    ReportDecimal(error);
    Report("\n");
    Stop();
  }
}
