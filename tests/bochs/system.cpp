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
Frame& regs = system_frame;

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

uint8_t AH() { return static_cast<uint8_t>(regs.eax >> 8); }
uint8_t AL() { return static_cast<uint8_t>(regs.eax); }
uint16_t BX() { return static_cast<uint16_t>(regs.ebx); }
uint16_t CX() { return static_cast<uint16_t>(regs.ecx); }
uint16_t DX() { return static_cast<uint16_t>(regs.edx); }
uint8_t DL() { return static_cast<uint8_t>(regs.edx); }

// DOS sets the 16-bit registers and leaves the upper halves alone.
void SetLow(uint32_t& reg, uint16_t value) { reg = (reg & 0xFFFF0000u) | value; }
void SetAL(uint8_t value) { regs.eax = (regs.eax & 0xFFFFFF00u) | value; }

const uint16_t kCarry = 0x0001;

void Fail(uint16_t error) {
  SetLow(regs.eax, error);
  regs.flags |= kCarry;
}

// DOS services of int 21h, in AH.
const uint8_t kWriteCharacter = 0x02;
const uint8_t kReadKey = 0x07;         // without echo
const uint8_t kReadKeyNoBreak = 0x08;  // the same here: no break keys
const uint8_t kWriteString = 0x09;     // up to a '$'
const uint8_t kConsoleStatus = 0x0B;
const uint8_t kCurrentDrive = 0x19;
const uint8_t kSetVector = 0x25;
const uint8_t kVersion = 0x30;
const uint8_t kGetVector = 0x35;
const uint8_t kOpen = 0x3D;
const uint8_t kClose = 0x3E;
const uint8_t kRead = 0x3F;
const uint8_t kWrite = 0x40;
const uint8_t kSeek = 0x42;
const uint8_t kIoctl = 0x44;
const uint8_t kAllocate = 0x48;
const uint8_t kFree = 0x49;
const uint8_t kResize = 0x4A;
const uint8_t kExec = 0x4B;
const uint8_t kEndProgram = 0x4C;
const uint8_t kChildExitCode = 0x4D;
const uint8_t kSetPsp = 0x50;
const uint8_t kGetPsp = 0x51;
const uint8_t kGetPspToo = 0x62;  // the same as 51h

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
OpenFile open_files[kOpenFiles];

OpenFile* Handle(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kFirstFileHandle + kOpenFiles) return nullptr;
  OpenFile& f = open_files[handle - kFirstFileHandle];
  return f.open ? &f : nullptr;
}

bool IsConsole(uint16_t handle) { return handle <= 2; }

// --- Memory: a chain of MCBs, each a paragraph in front of its block:
// 'M' (another follows) or 'Z' (the last), the owner's PSP (0: free), the
// block's size in paragraphs.

const uint8_t kMiddle = 'M';
const uint8_t kLast = 'Z';
uint16_t arena_start;
uint16_t current_psp;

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
  for (uint16_t mcb = arena_start;; mcb = McbNext(mcb)) {
    const uint8_t type = McbType(mcb);
    if (type == kLast) return true;
    if (type != kMiddle) return false;
  }
}

// Joins every free block with the free blocks right behind it.
void JoinFree() {
  for (uint16_t mcb = arena_start; McbType(mcb) == kMiddle;) {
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
  for (uint16_t mcb = arena_start;; mcb = McbNext(mcb)) {
    if (McbOwner(mcb) == 0 && McbSize(mcb) > largest) largest = McbSize(mcb);
    if (McbType(mcb) == kLast) return largest;
  }
}

// The first free block of size paragraphs or more, for owner: its segment,
// or 0.
uint16_t Allocate(uint16_t size, uint16_t owner) {
  for (uint16_t mcb = arena_start;; mcb = McbNext(mcb)) {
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
  for (uint16_t mcb = arena_start;; mcb = McbNext(mcb)) {
    if (mcb + 1 == segment) return McbOwner(mcb) != 0 ? mcb : 0;
    if (McbType(mcb) == kLast) return 0;
  }
}

void FreeOwnedBy(uint16_t psp) {
  for (uint16_t mcb = arena_start;; mcb = McbNext(mcb)) {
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

// --- programs.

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
Program programs[kMostPrograms];
int program_count;
uint16_t last_exit_code;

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
  if (program_count == kMostPrograms || !ArenaIntact()) return kNotEnoughMemory;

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
  Poke16(at + 0x0A, regs.ip);                            // int 22h: where the parent goes on
  Poke16(at + 0x0C, regs.cs);
  Copy(at + 0x0E, Vector(0x23), 8);                   // int 23h and 24h as they were
  Poke16(at + 0x16, program_count > 0 ? current_psp : psp);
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

  Program& p = programs[program_count++];
  p.psp = psp;
  for (int i = 0; i < kNameSize; ++i) p.name[i] = name[i];
  p.parent_ss = system_caller_ss;
  p.parent_esp = system_caller_esp;
  current_psp = psp;

  // CS = DS = ES = SS = the PSP, IP = 100h, interrupts on, and a word 0 on
  // top of the stack, so that a near return reaches the int 20h at PSP:0.
  const uint32_t memory = static_cast<uint32_t>(size) * 16;
  const uint16_t top = static_cast<uint16_t>((memory < 0x10000 ? memory : 0x10000) - 2);
  Poke16(Linear(psp, top), 0);
  regs = Frame{};
  regs.ds = regs.es = regs.cs = psp;
  regs.ip = kPspSize;
  regs.flags = 0x0202;
  system_caller_ss = psp;
  system_caller_esp = static_cast<uint16_t>(top - kFrameSize);
  return 0;
}

// The end of the current program: the report line, its files closed, its
// memory freed, int 23h and 24h as they were at its start, and the way
// back into its parent's EXEC, which succeeds. The first program's end is
// the end of the run.
void EndProgram(uint8_t code) {
  const Program& p = programs[--program_count];
  Report("exit ");
  Report(p.name);
  Report(" ");
  ReportDecimal(code);
  Report(" ");
  ReportHex(Peek(kBiosVideoMode), 2);
  Report("\n");
  if (program_count == 0) Stop();

  Copy(Vector(0x23), Linear(p.psp, 0x0E), 8);
  for (OpenFile& f : open_files) {
    if (f.owner == p.psp) f.open = false;
  }
  FreeOwnedBy(p.psp);
  last_exit_code = code;
  current_psp = programs[program_count - 1].psp;
  system_caller_ss = p.parent_ss;
  system_caller_esp = p.parent_esp;
  Copy(Own(&regs), Linear(p.parent_ss, static_cast<uint16_t>(p.parent_esp)), kFrameSize);
  regs.flags &= ~kCarry;
}

// --- The console.

// The program polls for a key with 0Bh; at the key_at-th poll the report
// gets the screen, then a key arrives.
uint16_t polls;
bool key_waiting;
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
  if (!key_waiting && ++polls == Files().key_at) {
    ReportScreen();
    key_waiting = true;
  }
  return key_waiting ? 0xFF : 0x00;
}

// 07h and 08h would wait for a key; one is always there when asked for.
uint8_t ReadKey() {
  key_waiting = false;
  return kKey;
}

void WriteConsole(uint32_t from, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) SerialPut(kOutputPort, Peek(from + i));
}

// --- The services.

// 09h: the text at DS:DX up to a '$'.
void WriteString() {
  const uint32_t text = Linear(regs.ds, DX());
  for (uint32_t i = 0; Peek(text + i) != '$'; ++i) SerialPut(kOutputPort, Peek(text + i));
}

void Open() {
  char name[kNameSize];
  const int file = FileName(Linear(regs.ds, DX()), name) ? FindFile(name) : -1;
  if (file < 0) return Fail(kFileNotFound);
  for (int i = 0; i < kOpenFiles; ++i) {
    OpenFile& f = open_files[i];
    if (f.open) continue;
    f = OpenFile{true, static_cast<uint8_t>(file), current_psp, 0};
    SetLow(regs.eax, static_cast<uint16_t>(kFirstFileHandle + i));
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
  if (IsConsole(BX())) return SetLow(regs.eax, 0);  // no input: the end at once
  OpenFile* f = Handle(BX());
  if (f == nullptr) return Fail(kInvalidHandle);
  const floppy::FileEntry& entry = Files().files[f->file];
  uint32_t count = CX();
  if (f->position >= entry.size) count = 0;
  if (count > entry.size - f->position) count = entry.size - f->position;
  Copy(Linear(regs.ds, DX()), FileAddress(entry) + f->position, count);
  f->position += count;
  SetLow(regs.eax, static_cast<uint16_t>(count));
}

void Write() {
  if (Handle(BX()) != nullptr) return Fail(kAccessDenied);
  if (!IsConsole(BX())) return Fail(kInvalidHandle);
  WriteConsole(Linear(regs.ds, DX()), CX());
  SetLow(regs.eax, CX());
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
  SetLow(regs.eax, static_cast<uint16_t>(position));
  SetLow(regs.edx, static_cast<uint16_t>(position >> 16));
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
  SetLow(regs.edx, info);
  SetLow(regs.eax, info);
}

void AllocateMemory() {
  if (!ArenaIntact()) return Fail(kArenaDestroyed);
  const uint16_t segment = Allocate(BX(), current_psp);
  if (segment == 0) {
    SetLow(regs.ebx, LargestFree());
    return Fail(kNotEnoughMemory);
  }
  SetLow(regs.eax, segment);
}

void FreeMemory() {
  if (!ArenaIntact()) return Fail(kArenaDestroyed);
  const uint16_t mcb = BlockMcb(regs.es);
  if (mcb == 0) return Fail(kInvalidBlock);
  SetMcb(mcb, McbType(mcb), 0, McbSize(mcb));
  JoinFree();
}

void ResizeMemory() {
  if (!ArenaIntact()) return Fail(kArenaDestroyed);
  if (BlockMcb(regs.es) == 0) return Fail(kInvalidBlock);
  uint16_t most;
  if (!Resize(regs.es, BX(), most)) {
    SetLow(regs.ebx, most);
    Fail(kNotEnoughMemory);
  }
}

// 4B00h: load and run, DS:DX the name, ES:BX the parameter block, whose
// word at 2 and 4 point at the command tail (a length byte, the text).
void Exec() {
  if (AL() != 0x00) return Fail(kInvalidFunction);
  char name[kNameSize];
  if (!FileName(Linear(regs.ds, DX()), name)) return Fail(kFileNotFound);
  const uint32_t block = Linear(regs.es, BX());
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
  regs.flags &= ~kCarry;
  switch (AH()) {
    case kWriteCharacter:
      return SerialPut(kOutputPort, DL());
    case kReadKey:
    case kReadKeyNoBreak:
      return SetAL(ReadKey());
    case kWriteString:
      return WriteString();
    case kConsoleStatus:
      return SetAL(ConsoleStatus());
    case kCurrentDrive:
      return SetAL(0);  // drive A:
    case kSetVector:
      Poke16(Vector(AL()), DX());
      Poke16(Vector(AL()) + 2, regs.ds);
      return;
    case kVersion:
      SetLow(regs.eax, 0x0005);  // version 5.0
      SetLow(regs.ebx, 0);
      SetLow(regs.ecx, 0);
      return;
    case kGetVector:
      SetLow(regs.ebx, Peek16(Vector(AL())));
      regs.es = Peek16(Vector(AL()) + 2);
      return;
    case kOpen:
      return Open();
    case kClose:
      return Close();
    case kRead:
      return Read();
    case kWrite:
      return Write();
    case kSeek:
      return Seek();
    case kIoctl:
      return DeviceInformation();
    case kAllocate:
      return AllocateMemory();
    case kFree:
      return FreeMemory();
    case kResize:
      return ResizeMemory();
    case kExec:
      return Exec();
    case kEndProgram:
      return EndProgram(AL());
    case kChildExitCode:
      return SetLow(regs.eax, last_exit_code);
    case kSetPsp:
      current_psp = BX();
      return;
    case kGetPsp:
    case kGetPspToo:
      return SetLow(regs.ebx, current_psp);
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
  arena_start = static_cast<uint16_t>(floppy::kLoadAddress / 16 + sectors * (floppy::kSectorSize / 16));
  const uint16_t top = static_cast<uint16_t>(Peek16(kBiosMemoryKb) * 64);
  SetMcb(arena_start, kLast, 0, static_cast<uint16_t>(top - arena_start - 1));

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
