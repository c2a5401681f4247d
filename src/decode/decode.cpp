// DecodePicture: the format known here, the header's size checked and the
// pixels decoded in a child process that has limits of its own. Whatever a decoding
// library does with a hostile file (a wild write, an endless loop, a huge
// allocation, a flood of warnings), the child ends or is ended, and this
// process turns that into one FileError.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "decode/contain.h"
#include "decode/decoders.h"
#include "decode/shrink.h"

#if defined(__SANITIZE_ADDRESS__)
#define PICSHOW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICSHOW_ADDRESS_SANITIZER 1
#endif
#endif

namespace decode {
namespace {

// The child's answer: a header, then for a picture its RGBA pixels (or its
// one channel), and with a palette its indices and palette; for a refusal
// the reason.
// kUnlimited: the child could not limit its memory and ran no decoder.
enum Answer : int32_t { kPicture = 1, kRefused, kOutOfMemory, kFault, kUnlimited };
struct AnswerHeader {
  int32_t answer;
  int32_t width, height, picture_width, picture_height, indexed, orientation;
  int32_t one_channel;  // the pixels come as Decoded::channel, not rgba
  uint32_t reason_bytes;
  // The address space that the limit the process was started with allows
  // (ulimit -v), when that is below the child's own limit; 0 otherwise.
  int64_t inherited_bytes;
};

bool WriteAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Reads n bytes before the deadline; false at the end of the pipe, an
// error or the deadline.
bool ReadAll(int fd, void* data, size_t n, double deadline, bool& late) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    const double wait = deadline - Now();
    if (wait <= 0) {
      late = true;
      return false;
    }
    pollfd pfd{fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(wait * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Sets a limit to the lower of the child's own and the one that the
// process was started with, soft and hard alike, so that the child never
// gets more than the user allowed. The soft limit that was in force before,
// in before.
bool LowerLimit(int resource, rlim_t soft, rlim_t hard, rlimit& before) {
  if (getrlimit(resource, &before) != 0) return false;
  const rlimit r{std::min(soft, before.rlim_cur), std::min(hard, before.rlim_max)};
  return setrlimit(resource, &r) == 0;
}

// The bytes of address space that the process has mapped, as the kernel
// counts them against RLIMIT_AS, to a MiB (rounded up), found without
// /proc (which a chroot or a container may lack): one more page can be
// mapped exactly when the soft limit covers what is mapped and that page.
// Doubling from 64 MiB finds a limit that leaves room, halving the step
// back finds the space to a MiB: about ten probes. Leaves the soft limit at
// its old value. False when not even the hard limit leaves room for a page.
bool MappedBytes(rlim_t& bytes) {
  rlimit old;
  if (getrlimit(RLIMIT_AS, &old) != 0) return false;
  const rlim_t page = static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const auto fits = [&](rlim_t pages) {
    const rlimit r{pages * page, old.rlim_max};
    if (setrlimit(RLIMIT_AS, &r) != 0) return false;
    void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    munmap(p, page);
    return true;
  };
  // 2^45 pages are more than any processor's user address space.
  const rlim_t most = std::min(old.rlim_max / page, rlim_t{1} << 45);
  const rlim_t mib = std::max<rlim_t>(1, (rlim_t{1} << 20) / page);
  rlim_t miss = 0, fit = std::min(most, 64 * mib);
  bool any = true;
  while (!fits(fit)) {
    if (fit == most) {
      any = false;
      break;
    }
    miss = fit;
    fit = std::min(most, 2 * fit);
  }
  while (any && fit - miss > mib) {
    const rlim_t mid = miss + (fit - miss) / 2;
    (fits(mid) ? fit : miss) = mid;
  }
  setrlimit(RLIMIT_AS, &old);
  bytes = (fit - 1) * page;
  return any;
}

// The child's limits: CPU time, address space on top of what it has, no
// core file, and its standard output and error to /dev/null, so that no
// library's messages reach the user. False when its memory cannot be
// limited; inherited_bytes as in AnswerHeader.
bool LimitChild(const Limits& limits, int64_t& inherited_bytes) {
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  rlimit before;
  LowerLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds),
             static_cast<rlim_t>(limits.cpu_seconds + 1), before);
  const rlimit core{0, 0};
  setrlimit(RLIMIT_CORE, &core);
  inherited_bytes = 0;
#ifndef PICSHOW_ADDRESS_SANITIZER
  // AddressSanitizer reserves terabytes of address space for itself: there
  // the limits on time and size have to do.
  rlim_t mapped = 0;
  if (!MappedBytes(mapped)) return false;
  const rlim_t most = mapped + static_cast<rlim_t>(limits.bytes);
  if (!LowerLimit(RLIMIT_AS, most, most, before)) return false;
  if (before.rlim_cur < most) inherited_bytes = static_cast<int64_t>(before.rlim_cur);
#endif
  return true;
}

[[noreturn]] void RunChild(int fd, pid_t parent, Decoder decoder, Finish finish,
                          const Input& input, const Limits& limits) {
  // The child ends with the program, whatever ends it: a decode that
  // nobody waits for must not go on eating processor time and memory. The
  // parent may have died before the request, so it is checked again after.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
  AnswerHeader h{};
  std::string reason;
  Decoded d;
  if (!LimitChild(limits, h.inherited_bytes)) {
    h.answer = kUnlimited;
    _exit(WriteAll(fd, &h, sizeof h) ? 0 : 1);
  }
  try {
    d = decoder(input.bytes.data(), input.bytes.size());
    if (finish != nullptr) finish(d);
    h = {kPicture,     d.width,       d.height,           d.picture_width, d.picture_height,
         d.indexed,    d.orientation, !d.channel.empty(), 0,               h.inherited_bytes};
  } catch (const Refusal& r) {
    reason = r.reason;
    h.answer = kRefused;
  } catch (const std::bad_alloc&) {
    h.answer = kOutOfMemory;
  } catch (...) {
    h.answer = kFault;
  }
  h.reason_bytes = static_cast<uint32_t>(reason.size());
  bool ok = WriteAll(fd, &h, sizeof h) && WriteAll(fd, reason.data(), reason.size());
  if (ok && h.answer == kPicture) {
    const std::vector<uint8_t>& pixels = d.channel.empty() ? d.rgba : d.channel;
    ok = WriteAll(fd, pixels.data(), pixels.size()) &&
         (!d.indexed || (WriteAll(fd, d.indices.data(), d.indices.size()) &&
                         WriteAll(fd, d.palette.data(), d.palette.size())));
  }
  _exit(ok ? 0 : 1);
}

// Reads the child's whole answer: true with the picture in d and reason
// empty, or with the reason why there is none and its exit code; false
// when the answer is not whole (the child ended before it, or the deadline
// passed).
bool ReadAnswer(int fd, const char* format, const Limits& limits, Decoded& d,
                std::string& reason, int& code, bool& late) {
  const double deadline = Now() + limits.wall_seconds;
  AnswerHeader h;
  if (!ReadAll(fd, &h, sizeof h, deadline, late)) return false;
  std::string text(std::min<uint32_t>(h.reason_bytes, 1000), '\0');
  if (!ReadAll(fd, text.data(), text.size(), deadline, late)) return false;
  const std::string name = format;
  switch (h.answer) {
    case kPicture:
      break;
    case kRefused:
      reason = text;
      return true;
    case kOutOfMemory:
      reason = h.inherited_bytes > 0
                   ? "the " + name + " decoder needs more than the " +
                         std::to_string(h.inherited_bytes >> 20) +
                         " MiB of address space that the limit of this process allows "
                         "(ulimit -v)"
                   : "the " + name + " decoder needs more than its " +
                         std::to_string(limits.bytes >> 20) + " MiB of memory for it";
      return true;
    case kUnlimited:
      // Without its limit the child is no safer than this process: it
      // fails closed.
      reason = "not decoded: the " + name +
               " decoder's memory cannot be limited (not one more page can be mapped)";
      code = host::kSoftwareExit;
      return true;
    default:
      reason = "the " + name + " decoder failed on it";
      return true;
  }
  // An orientation outside 1 to 8 is nonsense like a bad size: the
  // decoders give none, so only a child gone wrong does.
  if (h.width < 1 || h.height < 1 || int64_t{h.width} * h.height > kMaxHeldPixels ||
      h.picture_width < h.width || h.picture_height < h.height || h.orientation < 1 ||
      h.orientation > 8) {
    reason = "the " + name + " decoder gave a picture that makes no sense";
    return true;
  }
  d.width = h.width, d.height = h.height;
  d.picture_width = h.picture_width, d.picture_height = h.picture_height;
  d.indexed = h.indexed != 0;
  d.orientation = h.orientation;
  const size_t pixels = static_cast<size_t>(d.width) * d.height;
  std::vector<uint8_t>& shown = h.one_channel != 0 ? d.channel : d.rgba;
  shown.resize(h.one_channel != 0 ? pixels : pixels * 4);
  if (!ReadAll(fd, shown.data(), shown.size(), deadline, late)) return false;
  if (!d.indexed) return true;
  d.indices.resize(pixels);
  d.palette.resize(768);
  return ReadAll(fd, d.indices.data(), pixels, deadline, late) &&
         ReadAll(fd, d.palette.data(), 768, deadline, late);
}

// Why the child ended as it did, when it did not answer.
std::string EndOf(int status, bool late, const char* format, const Limits& limits) {
  const std::string name = format;
  const std::string took = "the " + name + " decoder took too long over it (over ";
  if (late) return took + std::to_string(limits.wall_seconds) + " s)";
  // The child has the lower of its own limit of processor time and the
  // one that this process was started with, which it inherited.
  std::string over = std::to_string(limits.cpu_seconds) + " s)";
  rlimit cpu;
  if (getrlimit(RLIMIT_CPU, &cpu) == 0 && cpu.rlim_cur < static_cast<rlim_t>(limits.cpu_seconds)) {
    over = "the " + std::to_string(cpu.rlim_cur) +
           " s of processor time that the limit of this process allows (ulimit -t))";
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) return took + over;
    return "the " + name + " decoder crashed on it (signal " + std::to_string(sig) + ", " +
           strsignal(sig) + ")";
  }
  return "the " + name + " decoder failed on it";
}

}  // namespace

Decoded DecodeContained(const char* format, Decoder decoder, const Input& input,
                        const std::string& path, const Limits& limits, Finish finish) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw FileError{host::kSoftwareExit, path, std::string("no pipe: ") + std::strerror(errno)};
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const std::string reason = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    throw FileError{host::kOsErrorExit, path, "cannot start the decoder: " + reason};
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(fds[1], parent, decoder, finish, input, limits);
  }
  close(fds[1]);
  Decoded d;
  std::string reason;
  int code = host::kDataExit;
  bool late = false;
  const bool whole = ReadAnswer(fds[0], format, limits, d, reason, code, late);
  close(fds[0]);
  if (!whole) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!whole) reason = EndOf(status, late, format, limits);
  if (!reason.empty()) throw FileError{code, path, reason};
  return d;
}

Decoded DecodePicture(const Input& input, const std::string& path, Finish finish) {
  if (input.bytes.empty()) throw FileError{host::kDataExit, path, "not a picture (the file is empty)"};
  const Format* format = GuessFormat(input.bytes, path);
  if (format == nullptr) {
    throw FileError{host::kDataExit, path, "not a picture of the formats read: " + FormatNames()};
  }
  return DecodeContained(format->name, format->decoder, input, path, {}, finish);
}

}  // namespace decode
