// The run-time library of the simulated PC: the heap, file access on the
// host's files, standard output, and the program's end.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Thrown by the program's end to unwind out of the modules, so that a host
// process can run many programs one after another.
struct ProgramEnd {
  uint8_t exit_code;
};

// A misuse of the simulated PC that a real PC would not report: a block
// released with the wrong size, a read that would wait forever in virtual
// time. Tests treat it as a failure.
struct Fault {
  std::string what;
};

// A heap of a set size. Blocks are placed first-fit in 8-byte units, so the
// largest free block behaves as on a real run-time heap, but each block is
// its own host allocation, so that a write past its end is caught by the
// address sanitizer.
class Heap {
 public:
  explicit Heap(uint32_t size) : size_(size) {}
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Null when no free block of that size is left.
  void* Allocate(uint32_t size);
  // Throws Fault unless block was allocated with exactly this size.
  void Release(void* block, uint32_t size);
  uint32_t LargestFree() const;
  uint32_t InUse() const;
  size_t blocks() const { return used_.size(); }
  // From now on every new block holds byte everywhere, as memory that
  // another program used before would hold something: a program that
  // reads a block before writing it shows that pattern.
  void FillNewBlocks(uint8_t byte) { fill_ = byte; }

 private:
  struct Block {
    uint32_t offset;
    uint32_t size;
  };
  std::vector<Block> ByOffset() const;
  static uint32_t Units(uint32_t size) { return (size + 7) & ~7u; }
  uint32_t size_;
  std::optional<uint8_t> fill_;
  std::map<void*, Block> used_;
};

// Whether the host file at path (whose status is st) is one that DOS's
// open for reading and writing refuses, as it refuses a read-only file.
bool ReadOnlyForDos(const std::string& path, const struct stat& st);

// Files of the host, by name relative to a directory, with DOS's rules: a
// file without write permission (DOS's read-only attribute) cannot be
// opened, since DOS opens it for reading and writing, and only regular
// files open at all. On the host the file is opened for reading only: the
// program never writes it, and no stray write can reach it.
class Files {
 public:
  explicit Files(std::string directory) : directory_(std::move(directory)) {}
  ~Files() { CloseAll(); }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Makes an open of name (DOS's case-insensitive match) reach the host
  // file at host_path instead of the directory's own: a file named on a
  // front-end's command line stands for pics.d.
  void Stand(const std::string& name, std::string host_path);
  // Makes an open of name reach bytes held in memory instead of any host
  // file: a file that a host program made but never wrote anywhere, or a
  // private copy of a host file that the program opens whatever the file's
  // owner and mode, and that nothing can write.
  void Hold(const std::string& name, std::vector<uint8_t> bytes);
  // The same for the first bytes of a file of size bytes (no fewer than
  // bytes holds), which the program sees as its size: a program that
  // refuses a file by its size never needs the rest. A read beyond the
  // bytes held throws Fault.
  void Hold(const std::string& name, std::vector<uint8_t> bytes, uint64_t size);

  // 0 and a handle, or a DOS error code.
  uint16_t Open(const std::string& name, uint16_t& handle);
  // 0, 100 for a short read, or a DOS error code.
  uint16_t Read(uint16_t handle, void* buffer, uint16_t count);
  // 0 or a DOS error code.
  uint16_t Size(uint16_t handle, uint32_t& size);
  uint16_t Close(uint16_t handle);
  void CloseAll();
  size_t open_files() const { return fds_.size() + held_open_.size(); }

  // Makes the n-th read from now (1 = the next) fail with code, as a disk
  // error would.
  void FailRead(int nth, uint16_t code) {
    fail_read_at_ = nth;
    fail_read_code_ = code;
  }
  // Makes the next close fail with code, as a refused close would.
  void FailClose(uint16_t code) { fail_close_code_ = code; }
  // Called before every read with its number (1 = the first read on this
  // machine), before anything is read: a test can shrink or grow the file
  // under the reader at an exact step.
  void OnRead(std::function<void(int number)> hook) { read_hook_ = std::move(hook); }

 private:
  std::string HostPath(const std::string& name) const;
  std::string directory_;
  std::map<std::string, std::string> stand_ins_;  // upper-case DOS name -> host path
  struct Held {
    std::vector<uint8_t> bytes;
    uint64_t size;
  };
  std::map<std::string, Held> held_;  // upper-case DOS name -> bytes
  struct HeldFile {
    const Held* held;
    uint64_t position;
  };
  uint16_t ReadHeld(HeldFile& file, uint8_t* buffer, uint16_t count);
  std::map<uint16_t, HeldFile> held_open_;
  std::map<uint16_t, int> fds_;
  uint16_t next_handle_ = 5;  // 0 to 4 are DOS's standard handles
  int fail_read_at_ = 0;
  uint16_t fail_read_code_ = 0;
  uint16_t fail_close_code_ = 0;
  int reads_ = 0;
  std::function<void(int)> read_hook_;
};

}  // namespace sim
