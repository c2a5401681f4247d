// The test floppy's layout, shared by the test system that reads it and the
// test that writes it.
//
// Sector 0 is the boot sector, whose word at offset 508 gives the number of
// sectors behind it to load. Sector 1 on holds the test system, padded to
// whole sectors; the sector after it holds the directory; the files follow,
// each from the start of a sector. The boot sector loads sector n to the
// linear address kLoadAddress + (n - 1) * kSectorSize.
#pragma once

#include <stdint.h>

namespace floppy {

const uint16_t kSectorSize = 512;
const uint32_t kLoadAddress = 0x8000;
const uint16_t kSectorCountOffset = 508;
// 80 cylinders, 2 heads, 18 sectors a track.
const uint32_t kImageSize = 1474560;

struct FileEntry {
  char name[13];  // 8.3, upper case, ASCIIZ
  uint8_t unused;
  uint16_t sector;  // the file's first sector
  uint32_t size;    // in bytes
} __attribute__((packed));

struct Directory {
  // The first program and its command tail, as a shell's command line:
  // "PICSHOW.COM" or "MONITOR.COM PICSHOW.COM".
  char command[128];
  // A key arrives at the key_at-th console-status call (int 21h/0Bh) of the
  // run; the system reports the screen right before it says so.
  uint16_t key_at;
  uint16_t file_count;
  FileEntry files[18];
} __attribute__((packed));

static_assert(sizeof(Directory) <= kSectorSize, "the directory fills one sector");

// The lines of the system's report (COM2), each ending in "\n":
//   "frame MM V" and then the 64000 bytes at A000:0000 and the DAC's 768
//              levels, at the key_at-th console-status call (MM: the BIOS
//              video mode, two hex digits; V: 1 in virtual-8086 mode, else
//              0)
//   "exit NAME CODE MM" at the end of each program (CODE decimal)
//   "fault NN CCCC:IIII" for a CPU fault that reached the system
//   "unsupported 21h/XX" for a DOS service the system does not have
//   "error TEXT" when the first program cannot start
// The run ends after the first program's exit or a fault. The programs'
// standard output goes to COM1.
const uint16_t kFrameBytes = 64000;
const uint16_t kDacBytes = 768;

}  // namespace floppy
