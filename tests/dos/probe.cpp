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
        .code16gcc
        .popsection
        .pushsection .data
        .globl probe_dos_vector
probe_dos_vector:
        .word 0, 0
        .popsection
)");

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

char* Append(char* p, const char* text) {
  while (*text != 0) *p++ = *text++;
  return p;
}

// Installs the hook and ends, keeping the program's memory (its stack
// included) resident.
[[noreturn]] void StayAsDevice() {
  const dos::FarAddress dos_entry = dos::ReadVector(kDosVector);
  probe_dos_vector[0] = dos_entry.offset;
  probe_dos_vector[1] = dos_entry.segment;
  const auto hook = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(probe_int21));
  dos::WriteVector(kDosVector, dos::FarAddress{dos_program_segment, hook});
  const uint16_t paragraphs =
      static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__program_paragraphs));
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x3100)), "d"(paragraphs) : "memory");
  __builtin_unreachable();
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
  } else if (Same(word, "DEVICE")) {
    StayAsDevice();
  } else if (Same(word, "TYPE")) {
    while (NextWord(w, word, sizeof word)) TypeKey(ParseHex(word));
  } else {
    pc::Halt(1);
  }
  pc::Halt(0);
}
