/*
 * Does the bookkeeping of a simulated DOS heap and of open files. The heap stores just its used
 * blocks, by host address; free space is worked out from the gaps between their offsets at each
 * call. Files draws handles from one counter for two tables, bytes held in memory and host
 * descriptors; Open picks the table, and Read, Size and Close look the handle up in both. Failures
 * a DOS program could meet come back as codes, while misuse throws Fault.
 */
#include "sim/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "pc/runerror.h"

namespace sim {
namespace {

// DOS matches file names without regard to case.
std::string UpperCase(std::string name) {
  // The cast matters for bytes above 127: toupper is undefined for a negative char.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// DOS error codes; 5, access denied, is pc::AccessDenied.
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kReadFault = 30;

uint16_t DosError(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return pc::AccessDenied;
    case EBADF:
      return kInvalidHandle;
    default:
      // A host error without a case above, such as EIO, is reported as a read fault.
      return kReadFault;
  }
}

}  // namespace

Heap::~Heap() {
  for (auto& [block, info] : used_) std::free(block);
}

// The map is ordered by host address, which says nothing of the simulated offsets, so the gap
// searches need this sorted copy.
std::vector<Heap::Block> Heap::ByOffset() const {
  std::vector<Block> sorted;
  for (const auto& entry : used_) sorted.push_back(entry.second);
  std::sort(sorted.begin(), sorted.end(),
            [](const Block& a, const Block& b) { return a.offset < b.offset; });
  return sorted;
}

// First fit: at is the end of the block before, rounded up to 8. With 10 bytes at offset 0 and a
// block at 24, at becomes 16, the gap is 8, and a request for 8 bytes lands at 16.
void* Heap::Allocate(uint32_t size) {
  const uint32_t want = Units(size);
  uint32_t at = 0;
  bool found = false;
  for (const Block& b : ByOffset()) {
    if (b.offset - at >= want) {
      found = true;
      break;
    }
    at = b.offset + Units(b.size);
  }
  // No gap fitted, so the space after the last block is tried; at > size_ is tested first to keep
  // the subtraction from wrapping.
  if (!found && (at > size_ || size_ - at < want)) return nullptr;
  // Even a block of 0 bytes is a host block of its exact size, so that the
  // address sanitizer reports any access to it.
  void* block = std::malloc(size);
  // malloc(0) may return null, which callers would take for an exhausted heap.
  if (block == nullptr && size == 0) block = std::malloc(1);
  if (block == nullptr) return nullptr;
  if (fill_) std::memset(block, *fill_, size);
  used_[block] = Block{at, size};
  return block;
}

void Heap::Release(void* block, uint32_t size) {
  auto it = used_.find(block);
  if (it == used_.end()) throw Fault{"release of a block that is not allocated"};
  // The requested sizes are compared, not the rounded ones.
  if (it->second.size != size) {
    throw Fault{"block of " + std::to_string(it->second.size) +
                " bytes released as " + std::to_string(size)};
  }
  std::free(block);
  used_.erase(it);
}

// For a heap of 64 with 10 bytes at 0 and 8 at 40, the gap is 40 - 16 = 24 and the tail 64 - 48 =
// 16, so the result is 24.
uint32_t Heap::LargestFree() const {
  uint32_t at = 0;
  uint32_t largest = 0;
  for (const Block& b : ByOffset()) {
    largest = std::max(largest, b.offset - at);
    at = b.offset + Units(b.size);
  }
  if (size_ > at) largest = std::max(largest, size_ - at);
  return largest;
}

uint32_t Heap::InUse() const {
  uint32_t total = 0;
  // Counts requested bytes without the rounding, so this plus the free space can fall short of the
  // heap's size.
  for (const auto& [block, info] : used_) total += info.size;
  return total;
}

void Files::Stand(const std::string& name, std::string host_path) {
  stand_ins_[UpperCase(name)] = std::move(host_path);
}

void Files::Hold(const std::string& name, std::vector<uint8_t> bytes) {
  // Read before the move: arguments are evaluated in no fixed order, so a size() inside the call
  // could see an emptied vector.
  const uint64_t size = bytes.size();
  Hold(name, std::move(bytes), size);
}

void Files::Hold(const std::string& name, std::vector<uint8_t> bytes, uint64_t size) {
  const uint64_t at_least = std::max<uint64_t>(size, bytes.size());
  held_[UpperCase(name)] = Held{std::move(bytes), at_least};
}

std::string Files::HostPath(const std::string& name) const {
  const auto it = stand_ins_.find(UpperCase(name));
  if (it != stand_ins_.end()) return it->second;
  return directory_.empty() ? name : directory_ + "/" + name;
}

bool ReadOnlyForDos(const std::string& path, const struct stat& st) {
  // The owner's write bit stands for DOS's read-only attribute, even for
  // root, and a file that this process may not write counts as one too.
  return (st.st_mode & S_IWUSR) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

uint16_t Files::Open(const std::string& name, uint16_t& handle) {
  const auto held = held_.find(UpperCase(name));
  if (held != held_.end()) {
    handle = next_handle_++;
    // The pointer stays good while other names are added, since std::map does not move its
    // elements.
    held_open_[handle] = HeldFile{&held->second, 0};
    return 0;
  }
  const std::string path = HostPath(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return DosError(errno);
  // Only a regular file is a DOS file: a directory, a FIFO or a device
  // could block or never end.
  if (!S_ISREG(st.st_mode)) return pc::AccessDenied;
  if (ReadOnlyForDos(path, st)) return pc::AccessDenied;
  // Opened for reading only: the program never writes the picture, and a
  // descriptor that cannot write keeps any stray write out of it.
  // O_NONBLOCK so that a FIFO swapped in after the test cannot hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DosError(errno);
  // Tested again on the descriptor, because the path may have come to name something else since
  // the stat.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return pc::AccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = next_handle_++;
  fds_[handle] = fd;
  return 0;
}

uint16_t Files::ReadHeld(HeldFile& file, uint8_t* buffer, uint16_t count) {
  const Held& held = *file.held;
  // At position 90 of a size of 100, a read of 20 gets 10 and reports a short read. The inner min
  // keeps the subtraction from wrapping.
  const uint64_t got = std::min<uint64_t>(count, held.size - std::min(held.size, file.position));
  if (file.position + got > held.bytes.size()) {
    throw Fault{"a read beyond the first " + std::to_string(held.bytes.size()) +
                " bytes of a file held in memory"};
  }
  std::copy_n(held.bytes.data() + file.position, got, buffer);
  file.position += got;
  return got == count ? 0 : pc::ShortReadError;
}

uint16_t Files::Read(uint16_t handle, void* buffer, uint16_t count) {
  auto held = held_open_.find(handle);
  auto it = fds_.find(handle);
  // Comes before the hook and the countdown, so a read on a bad handle counts for neither.
  if (held == held_open_.end() && it == fds_.end()) return kInvalidHandle;
  if (read_hook_) read_hook_(++reads_);
  // After FailRead(2) the next read brings the count to 1 and goes on; the one after reaches 0 and
  // fails without moving the file position. Later reads work again.
  if (fail_read_at_ > 0 && --fail_read_at_ == 0) return fail_read_code_;
  auto* p = static_cast<uint8_t*>(buffer);
  if (held != held_open_.end()) return ReadHeld(held->second, p, count);
  size_t got = 0;
  // The host may deliver fewer bytes than asked before the end of the file, so only a read of 0
  // ends the loop early.
  while (got < count) {
    const ssize_t n = read(it->second, p + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got == count ? 0 : pc::ShortReadError;
}

uint16_t Files::Size(uint16_t handle, uint32_t& size) {
  const auto held = held_open_.find(handle);
  if (held != held_open_.end()) {
    // A larger size is capped, not cut to its low 32 bits, so a huge file cannot pass for a small
    // one.
    size = static_cast<uint32_t>(std::min<uint64_t>(held->second.held->size, 0xFFFFFFFFu));
    return 0;
  }
  auto it = fds_.find(handle);
  if (it == fds_.end()) return kInvalidHandle;
  struct stat st;
  if (fstat(it->second, &st) != 0) return DosError(errno);
  // DOS sizes are 32 bits.
  size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  return 0;
}

uint16_t Files::Close(uint16_t handle) {
  auto it = fds_.find(handle);
  if (held_open_.erase(handle) == 0) {
    if (it == fds_.end()) return kInvalidHandle;
    close(it->second);
    fds_.erase(it);
  }
  // The file is closed even when a failure was asked for, and exchange clears the code so that it
  // hits one close only.
  if (fail_close_code_ != 0) return std::exchange(fail_close_code_, 0);
  return 0;
}

// Clearing both tables makes a second call, such as the destructor's, harmless.
void Files::CloseAll() {
  for (auto& [handle, fd] : fds_) close(fd);
  fds_.clear();
  held_open_.clear();
}

}  // namespace sim
