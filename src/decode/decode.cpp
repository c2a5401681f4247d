// DecodePicture: the format known here, the header's size checked and the
// pixels decoded in a child process that has limits of its own. Whatever a decoding
// library does with a hostile file (a wild write, an endless loop, a huge
// allocation, a flood of warnings), the child ends or is ended, and this
// process turns that into one FileError.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include "decode/format.h"
#include "decode/formats.h"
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

// The child's answer: a header, then for a picture its RGBA pixels, and
// with a palette its indices and palette; for a refusal the reason.
enum Answer : int32_t { kPicture = 1, kRefused, kOutOfMemory, kFault };
struct AnswerHeader {
  int32_t answer;
  int32_t width, height, picture_width, picture_height, indexed, orientation;
  uint32_t reason_bytes;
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

// The child's limits: CPU time, address space on top of what it has, no
// core file, and its standard output and error to /dev/null, so that no
// library's messages reach the user.
void LimitChild(const Limits& limits) {
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  const rlimit cpu{static_cast<rlim_t>(limits.cpu_seconds),
                   static_cast<rlim_t>(limits.cpu_seconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
  const rlimit core{0, 0};
  setrlimit(RLIMIT_CORE, &core);
#ifndef PICSHOW_ADDRESS_SANITIZER
  // AddressSanitizer reserves terabytes of address space for itself: there
  // the limits on time and size have to do.
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(statm, "%lu", &pages) == 1) {
      const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
      const rlim_t most = bytes + static_cast<rlim_t>(limits.bytes);
      const rlimit as{most, most};
      setrlimit(RLIMIT_AS, &as);
    }
    std::fclose(statm);
  }
#endif
}

[[noreturn]] void RunChild(int fd, Decoder decoder, const Input& input, const Limits& limits) {
  LimitChild(limits);
  AnswerHeader h{};
  std::string reason;
  Decoded d;
  try {
    d = decoder(input.bytes.data(), input.bytes.size());
    h = {kPicture, d.width, d.height, d.picture_width, d.picture_height, d.indexed,
         d.orientation, 0};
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
    ok = WriteAll(fd, d.rgba.data(), d.rgba.size()) &&
         (!d.indexed || (WriteAll(fd, d.indices.data(), d.indices.size()) &&
                         WriteAll(fd, d.palette.data(), d.palette.size())));
  }
  _exit(ok ? 0 : 1);
}

// Reads the child's whole answer: true with the picture in d and reason
// empty, or with the reason why there is none; false when the answer is
// not whole (the child ended before it, or the deadline passed).
bool ReadAnswer(int fd, const char* format, const Limits& limits, Decoded& d,
                std::string& reason, bool& late) {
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
      reason = "the " + name + " decoder needs more than its " +
               std::to_string(limits.bytes >> 20) + " MiB of memory for it";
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
  d.rgba.resize(pixels * 4);
  if (!ReadAll(fd, d.rgba.data(), d.rgba.size(), deadline, late)) return false;
  if (!d.indexed) return true;
  d.indices.resize(pixels);
  d.palette.resize(768);
  return ReadAll(fd, d.indices.data(), pixels, deadline, late) &&
         ReadAll(fd, d.palette.data(), 768, deadline, late);
}

// Why the child ended as it did, when it did not answer.
std::string EndOf(int status, bool late, const char* format, const Limits& limits) {
  const std::string name = format;
  const std::string took = "the " + name + " decoder took too long over it (over " +
                           std::to_string(late ? limits.wall_seconds : limits.cpu_seconds) + " s)";
  if (late) return took;
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) return took;
    return "the " + name + " decoder crashed on it (signal " + std::to_string(sig) + ", " +
           strsignal(sig) + ")";
  }
  return "the " + name + " decoder failed on it";
}

}  // namespace

Decoded DecodeContained(const char* format, Decoder decoder, const Input& input,
                        const std::string& path, const Limits& limits) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw FileError{host::kSoftwareExit, path, std::string("no pipe: ") + std::strerror(errno)};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    const std::string reason = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    throw FileError{host::kSoftwareExit, path, "cannot start the decoder: " + reason};
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(fds[1], decoder, input, limits);
  }
  close(fds[1]);
  Decoded d;
  std::string reason;
  bool late = false;
  const bool whole = ReadAnswer(fds[0], format, limits, d, reason, late);
  close(fds[0]);
  if (!whole) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!whole) reason = EndOf(status, late, format, limits);
  if (!reason.empty()) throw FileError{host::kDataExit, path, reason};
  return d;
}

Decoded DecodePicture(const Input& input, const std::string& path) {
  if (input.bytes.empty()) throw FileError{host::kDataExit, path, "not a picture (the file is empty)"};
  const char* format = FormatOf(input.bytes, path);
  const Decoder decoder = DecoderOf(format);
  if (decoder == nullptr) {
    throw FileError{host::kDataExit, path, std::string("not a picture of the formats read: ") + kFormats};
  }
  return DecodeContained(format, decoder, input, path);
}

}  // namespace decode
