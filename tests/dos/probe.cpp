// PROBE.COM, the tests' helper on DOS, built like PICSHOW.COM on the same
// machine layer. It prepares the PC before a run of the program and reports
// on it afterwards:
//   PROBE ROWS 50       80 x 50 text: mode 3, then the ROM 8x8 font
//   PROBE ROWS 43       80 x 43 text: 350 scan lines, mode 3, the 8x8 font
//   PROBE TYPE w ...    puts keys into the BIOS keyboard buffer, as typed
//                       ahead: each w is scan code and character in hex
//                       (3920 is the space bar, 3B00 F1, 2E03 Ctrl-C)
//   PROBE STATE         writes "mode=MM rows=RR keys=K": the video mode of
//                       int 10h/0Fh in hex, the rows byte at 0040:0084 in
//                       decimal and the keys waiting in the BIOS buffer
//   PROBE FRAME         writes the 64000 bytes of the mode-13h frame at
//                       A000:0000 as they are (redirect it to a file)
//   PROBE FREE          writes "free=N": the paragraphs of the largest
//                       block DOS can allocate (int 21h/48h with BX =
//                       FFFFh), once the probe has given back all of its
//                       own block beyond itself, and " at=SSSS", the
//                       probe's own segment in hex
//   PROBE SPLIT P       stays resident and leaves conventional memory
//                       free in holes of P paragraphs (hex) at most, each
//                       behind a paragraph that it keeps: a program then
//                       finds free memory only in pieces of that size
//   PROBE COUNT         stays resident with a hook on int 21h that counts
//                       the requests for a block of DOS's memory (48h, BX
//                       not FFFFh) and the blocks given back (49h)
//   PROBE CALLS         writes "allocated=A released=R", the counts of the
//                       resident PROBE COUNT, or "calls=none" without it
//   PROBE DEVICE        stays resident with a hook on int 21h that answers
//                       IOCTL 4400h for any handle from 5 up (the files a
//                       program opens) with DX = 0080h: a character device.
//                       dosbox cannot name a device pics.d, so this lets a
//                       test see what the program does with one.
// Exit code 0, or 1 for a command it does not know.
#include "dos/dos.h"
#include "pc/pc.h"
#include "show/show.h"

extern "C" const uint8_t dos_psp[];

// The hook of PROBE DEVICE. Every other call goes on to DOS's own handler.
extern "C" uint16_t probe_dos_vector[2];  // offset, segment
extern "C" void probe_int21();
asm(R"(
        .pushsection .text
        .code16
        .globl probe_int21
probe_int21:
        cmpw $0x4400, %ax
        jne 1f
        cmpw $5, %bx
        jb 1f
        movw $0x0080, %dx
        movw %dx, %ax
        clc
        lretw $2
1:      ljmpw *%cs:probe_dos_vector

        .globl probe_count21
probe_count21:
        cmpb $0x48, %ah
        jne 2f
        cmpw $0xFFFF, %bx
        je 3f
        incw %cs:probe_allocated
        jmp 3f
2:      cmpb $0x49, %ah
        jne 3f
        incw %cs:probe_released
3:      ljmpw *%cs:probe_dos_vector
        .code16gcc
        .popsection
        .pushsection .data
        .globl probe_dos_vector
        .globl probe_allocated
        .globl probe_released
probe_dos_vector:
        .word 0, 0
probe_allocated:
        .word 0
probe_released:
        .word 0
        .popsection
)");

// The counts of PROBE COUNT's hook.
extern "C" uint16_t probe_allocated;
extern "C" uint16_t probe_released;
extern "C" void probe_count21();

namespace {

const uint16_t kCommandTail = 0x80;  // PSP: length byte, then the text
const uint8_t kDosVector = 0x21;

struct Words {
  const char* at;
  const char* end;
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The next word of the command line, upper-cased into out.
bool NextWord(Words& w, char* out, uint8_t size) {
  while (w.at < w.end && IsSpace(*w.at)) ++w.at;
  if (w.at == w.end) return false;
  uint8_t n = 0;
  while (w.at < w.end && !IsSpace(*w.at) && *w.at != '\r') {
    char c = *w.at++;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (n + 1 < size) out[n++] = c;
  }
  out[n] = 0;
  return n > 0;
}

bool Same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

uint16_t ParseHex(const char* text) {
  uint16_t value = 0;
  for (; *text != 0; ++text) {
    const char c = *text;
    const uint8_t digit = c <= '9' ? c - '0' : c - 'A' + 10;
    value = static_cast<uint16_t>(value << 4 | (digit & 0xF));
  }
  return value;
}

uint16_t Video(uint16_t ax, uint16_t bx = 0) {
  pc::Registers r = {ax, bx, 0, 0};
  pc::CallVideoBios(r);
  return r.ax;
}

void SetRows(bool fortyThree) {
  if (fortyThree) Video(0x1201, 0x0030);  // 350 scan lines at the next mode set
  Video(0x0003);
  Video(0x1112);
}

uint16_t BiosWord(uint16_t offset) {
  uint16_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "movw %%es:(%1), %0\n\t"
      "popw %%es"
      : "=r"(value)
      : "r"(static_cast<uint32_t>(offset)), "r"(static_cast<uint16_t>(0x0040))
      : "memory");
  return value;
}

uint8_t KeysWaiting() {
  const uint16_t head = BiosWord(0x1A), tail = BiosWord(0x1C);
  const uint16_t start = BiosWord(0x80), end = BiosWord(0x82);
  const uint16_t bytes = tail >= head ? tail - head : end - start - (head - tail);
  return static_cast<uint8_t>(bytes / 2);
}

void TypeKey(uint16_t key) {
  uint16_t ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "memory", "cc");
}

char* AppendHex2(char* p, uint8_t v) {
  const char digits[] = "0123456789ABCDEF";
  *p++ = digits[v >> 4];
  *p++ = digits[v & 0xF];
  return p;
}

char* AppendDecimal(char* p, uint8_t v) {
  if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
  if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
  *p++ = static_cast<char>('0' + v % 10);
  return p;
}

char* AppendDecimal16(char* p, uint16_t v) {
  char digits[5];
  uint8_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v = static_cast<uint16_t>(v / 10);
  } while (v != 0);
  while (n != 0) *p++ = digits[--n];
  return p;
}

char* Append(char* p, const char* text) {
  while (*text != 0) *p++ = *text++;
  return p;
}

uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

uint16_t ProgramParagraphs() {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__program_paragraphs));
}

// Ends, keeping the program's memory (its stack included) resident, and
// every block it took from DOS.
[[noreturn]] void KeepResident() {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x3100)), "d"(ProgramParagraphs()) : "memory");
  __builtin_unreachable();
}

// Installs hook on int 21h and stays resident.
[[noreturn]] void StayResident(void (*hook)()) {
  const dos::FarAddress dos_entry = dos::ReadVector(kDosVector);
  probe_dos_vector[0] = dos_entry.offset;
  probe_dos_vector[1] = dos_entry.segment;
  dos::WriteVector(kDosVector, dos::FarAddress{dos_program_segment, Offset(reinterpret_cast<const void*>(hook))});
  KeepResident();
}


// int 21h/48h: the segment of a new block of paragraphs, or 0 when DOS has
// none that large.
uint16_t AllocateDosBlock(uint16_t paragraphs) {
  dos::DosRegisters r{dos::kAllocateMemory, paragraphs, 0, 0, dos_program_segment};
  return dos::CallDos(r) ? 0 : r.ax;
}

void FreeDosBlock(uint16_t segment) {
  uint16_t ax = dos::kFreeMemory;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax)
               : "r"(segment)
               : "memory", "cc");
}

// The paragraphs of the largest block DOS can give.
uint16_t LargestDosBlock() {
  dos::DosRegisters r{dos::kAllocateMemory, 0xFFFF, 0, 0, dos_program_segment};
  dos::CallDos(r);
  return r.bx;
}

// int 21h/4Ah: the block at segment cut down to paragraphs.
void ResizeDosBlock(uint16_t segment, uint16_t paragraphs) {
  uint16_t ax = 0x4A00;
  asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax)
               : "b"(paragraphs), "r"(segment)
               : "memory", "cc");
}

// DOS gave the probe the whole block it loaded it into; int 21h/4Ah with
// ES = the PSP's segment (as at the start) keeps only the probe itself.
void KeepOnlyTheProbe() { ResizeDosBlock(dos_program_segment, ProgramParagraphs()); }

// Every hole is taken, then all the memory behind it, cut down to its first
// paragraph (a paragraph asked for alone could land in a gap further
// down), until DOS has no hole of that size left; the holes are given back
// and the paragraphs kept.
[[noreturn]] void SplitMemory(uint16_t paragraphs) {
  KeepOnlyTheProbe();
  uint16_t holes[64];
  uint8_t count = 0;
  while (count < sizeof holes / sizeof holes[0]) {
    const uint16_t hole = AllocateDosBlock(paragraphs);
    if (hole == 0) break;
    holes[count++] = hole;
    const uint16_t rest = LargestDosBlock();
    const uint16_t fence = rest == 0 ? 0 : AllocateDosBlock(rest);
    if (fence == 0) break;
    ResizeDosBlock(fence, 1);
  }
  while (count != 0) FreeDosBlock(holes[--count]);
  KeepResident();
}

// The largest block DOS can give, the probe's own block counted in.
void ReportFree() {
  KeepOnlyTheProbe();
  const uint16_t largest = LargestDosBlock();
  char line[16];
  char* p = Append(line, "free=");
  p = AppendDecimal16(p, largest);
  p = Append(p, " at=");
  p = AppendHex2(p, static_cast<uint8_t>(dos_program_segment >> 8));
  p = AppendHex2(p, static_cast<uint8_t>(dos_program_segment));
  p = Append(p, "\r\n");
  pc::WriteOutput(line, static_cast<uint16_t>(p - line));
}

// The resident PROBE COUNT is the same program at another segment: its
// counts lie at the same offsets there.
void ReportCalls() {
  const dos::FarAddress hook = dos::ReadVector(kDosVector);
  char line[40];
  char* p = line;
  if (hook.offset != Offset(reinterpret_cast<const void*>(probe_count21))) {
    p = Append(p, "calls=none");
  } else {
    const pc::Block resident{hook.segment};
    const auto word = [&](const uint16_t* at) {
      return static_cast<uint16_t>(pc::ReadByte(resident, Offset(at)) |
                                   pc::ReadByte(resident, Offset(at) + 1u) << 8);
    };
    p = Append(p, "allocated=");
    p = AppendDecimal16(p, word(&probe_allocated));
    p = Append(p, " released=");
    p = AppendDecimal16(p, word(&probe_released));
  }
  p = Append(p, "\r\n");
  pc::WriteOutput(line, static_cast<uint16_t>(p - line));
}

// The frame, straight from its segment to standard output.
void WriteFrame() {
  dos::DosRegisters r{dos::kWrite, dos::kStandardOutput, PictureSize, 0, pc::VideoFrame().segment};
  dos::CallDos(r);
}

void ReportState() {
  char line[40];
  char* p = Append(line, "mode=");
  p = AppendHex2(p, static_cast<uint8_t>(Video(0x0F00)));
  p = Append(p, " rows=");
  p = AppendDecimal(p, pc::ReadBiosRows());
  p = Append(p, " keys=");
  p = AppendDecimal(p, KeysWaiting());
  p = Append(p, "\r\n");
  pc::WriteOutput(line, static_cast<uint16_t>(p - line));
}

}  // namespace

void RunProgram() {
  const char* tail = reinterpret_cast<const char*>(dos_psp + kCommandTail);
  Words w = {tail + 1, tail + 1 + static_cast<uint8_t>(tail[0])};
  char word[16];
  if (!NextWord(w, word, sizeof word)) pc::Halt(1);
  if (Same(word, "STATE")) {
    ReportState();
  } else if (Same(word, "ROWS") && NextWord(w, word, sizeof word)) {
    SetRows(Same(word, "43"));
  } else if (Same(word, "FRAME")) {
    WriteFrame();
  } else if (Same(word, "FREE")) {
    ReportFree();
  } else if (Same(word, "DEVICE")) {
    StayResident(probe_int21);
  } else if (Same(word, "SPLIT") && NextWord(w, word, sizeof word)) {
    SplitMemory(ParseHex(word));
  } else if (Same(word, "COUNT")) {
    StayResident(probe_count21);
  } else if (Same(word, "CALLS")) {
    ReportCalls();
  } else if (Same(word, "TYPE")) {
    while (NextWord(w, word, sizeof word)) TypeKey(ParseHex(word));
  } else {
    pc::Halt(1);
  }
  pc::Halt(0);
}
