// The PC as picshow's modules see it: BIOS video services, the BIOS data
// area, the VGA ports and frame, the DOS console and the run-time library.
//
// Two backends provide these functions and the linker picks one: the
// simulated PC (src/sim) and real DOS (src/dos). Nothing here allocates
// behind the caller's back, and no function reports an error except where
// its comment says so.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pc {

// The general registers that the BIOS video services take and return.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

// int 10h with AX, BX, CX and DX loaded from regs. On return regs holds what
// the BIOS left in those four registers.
void CallVideoBios(Registers& regs);

// The byte at 0040:0084 of the BIOS data area: text rows on screen minus one.
uint8_t ReadBiosRows();

// One byte in or out of an I/O port. The VGA ports used are 3C7h (DAC read
// index), 3C8h (DAC write index), 3C9h (DAC data) and 3DAh (input status 1).
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// count bytes out to port, from bytes[0] on, or in from port into bytes[0]
// on: the same accesses, in the same order and with nothing between them,
// as count calls of OutPort or InPort, for a block of the DAC's data.
void OutPortBytes(uint16_t port, const uint8_t* bytes, uint16_t count);
void InPortBytes(uint16_t port, uint8_t* bytes, uint16_t count);

// Memory outside the program's own variables: heap blocks and the frame.
// A Block names the first byte of one such object of up to 65535 bytes; the
// functions below reach its bytes by their offset from that first byte, and
// every byte they touch must lie inside the object. On the simulated PC a
// Block is a pointer (the frame's also counts the stores into it); on DOS
// it is a segment, the object starting at offset 0 of it, since one 16-bit
// offset reaches no further than 64 KiB. Like a pointer, a Block is copied
// freely and owns nothing.
struct Block;

// The byte at offset in block.
inline uint8_t ReadByte(Block block, size_t offset);

// Stores value at offset in block.
inline void WriteByte(Block block, size_t offset, uint8_t value);

// Stores count copies of value from offset in block on.
inline void FillBytes(Block block, size_t offset, uint8_t value, uint16_t count);

// Copies count bytes from sourceOffset in source to destOffset in dest, in
// ascending order: count / 2 two-byte units, then one byte when count is
// odd. The two ranges must not overlap.
inline void CopyBytes(Block dest, size_t destOffset, Block source, size_t sourceOffset,
                      uint16_t count);

// The mode-13h frame, 64000 bytes at A000:0000. What the display shows is
// whatever is stored there.
Block VideoFrame();

// int 21h/0Bh: 00h when no character is waiting on standard input, FFh when
// one is. Never waits and removes nothing, except a pending Ctrl-C or
// Ctrl-Break: then the break handler ends the program with exit code 255 and
// this call does not return.
uint8_t ConsoleInputStatus();

// int 21h/07h: waits for a character on standard input, removes it and
// returns it, without echo. Ctrl-C is not checked here: it arrives as 03h.
uint8_t ConsoleReadRaw();

// Heap blocks of the run-time library. AllocateBlock never returns null:
// when no free block of size bytes is left it ends the program with
// run-time error 203. A block is released with the size it was allocated
// with. LargestFreeBlock is the size of the largest block that AllocateBlock
// could still supply.
Block AllocateBlock(uint32_t size);
void ReleaseBlock(Block block, uint32_t size);
uint32_t LargestFreeBlock();

typedef uint16_t FileHandle;

// Opens an existing file by name for reading and writing. Returns 0 and
// sets handle, or returns the system's error code and leaves handle alone.
// Only a file opens: a name that leads to a device, a directory or a FIFO
// gives access denied (5).
// The only file step whose failure comes back as a value.
uint16_t OpenFile(const char* name, FileHandle& handle);

// Reads count bytes into buffer. Fatal: a read that delivers fewer bytes
// ends the program with run-time error 100, one the system refuses with the
// system's error code.
void ReadFile(FileHandle handle, void* buffer, uint16_t count);

// The same into block, from its first byte on.
void ReadFile(FileHandle handle, Block block, uint16_t count);

// The size of the open file in bytes; the read position does not move.
// Fatal on a system error, like ReadFile.
uint32_t FileSize(FileHandle handle);

// Closes the file. Fatal on a system error, like ReadFile.
void CloseFile(FileHandle handle);

// Writes length bytes of text to standard output.
void WriteOutput(const char* text, uint16_t length);

// Ends the program through the run-time library's end: pending output is
// written, open files are closed, the interrupts taken at start-up are given
// back and exitCode goes to the system.
[[noreturn]] void Halt(uint8_t exitCode);

}  // namespace pc

// The Block and its inline functions, for the memory of the machine built
// for. Each backend's include folder has its own pc/block.h: the DOS
// program's segments (src/dos/include), the flat memory of the host
// (src/sim/include).
#include "pc/block.h"

// The ports: inline instructions on DOS (src/dos/include), functions of the
// simulated PC on the host (src/sim/include).
#include "pc/ports.h"
