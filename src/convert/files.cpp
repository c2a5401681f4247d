#include "convert/files.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "convert/options.h"

namespace convert {
namespace {

// Larger than any picture that a camera writes; a file beyond it is not
// read at all.
constexpr off_t kLargestInput = off_t{512} << 20;

[[noreturn]] void Fail(int code, const std::string& file, const std::string& reason) {
  throw FileError{code, file, reason};
}

std::string SystemReason() { return std::strerror(errno); }

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

Surface Load(const Input& input, const char* type) {
  SDL_RWops* rw = SDL_RWFromConstMem(input.bytes.data(), static_cast<int>(input.bytes.size()));
  if (rw == nullptr) return nullptr;
  return Surface(type == nullptr ? IMG_Load_RW(rw, 1) : IMG_LoadTyped_RW(rw, 1, type));
}

// The surface's pixels as RGBA bytes, without a copy: SDL's 32-bit rows
// are 4 * width bytes apart, and the pointer keeps the surface alive.
std::shared_ptr<const uint8_t> RgbaOf(SDL_Surface* surface, const std::string& path) {
  Surface rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) Fail(kSoftwareExit, path, std::string("cannot convert pixels: ") + SDL_GetError());
  if (rgba->pitch != rgba->w * 4) Fail(kSoftwareExit, path, "RGBA rows with a gap between them");
  std::shared_ptr<SDL_Surface> held(rgba.release(), SurfaceFree());
  return std::shared_ptr<const uint8_t>(held, static_cast<const uint8_t*>(held->pixels));
}

// The indices of a surface with a palette, widened to a byte each (1-, 2-
// and 4-bit pictures included), and its palette.
void IndicesOf(SDL_Surface* surface, Decoded& d, const std::string& path) {
  SDL_Palette* palette = surface->format->palette;
  Surface bytes(surface->format->format == SDL_PIXELFORMAT_INDEX8
                    ? nullptr
                    : SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 8,
                                                     SDL_PIXELFORMAT_INDEX8));
  SDL_Surface* source = surface;
  if (surface->format->format != SDL_PIXELFORMAT_INDEX8) {
    // The same palette on both sides makes SDL copy indices as they are.
    if (!bytes || SDL_SetSurfacePalette(bytes.get(), palette) != 0 ||
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE) != 0 ||
        SDL_SetColorKey(surface, SDL_FALSE, 0) != 0 ||
        SDL_BlitSurface(surface, nullptr, bytes.get(), nullptr) != 0) {
      Fail(kSoftwareExit, path, std::string("cannot widen the indices: ") + SDL_GetError());
    }
    source = bytes.get();
  }
  d.indices.resize(static_cast<size_t>(d.width) * d.height);
  const auto* pixels = static_cast<const uint8_t*>(source->pixels);
  for (int y = 0; y < d.height; ++y) {
    std::memcpy(&d.indices[static_cast<size_t>(y) * d.width], pixels + y * source->pitch,
                static_cast<size_t>(d.width));
  }
  d.palette.assign(768, 0);
  for (int i = 0; i < palette->ncolors && i < 256; ++i) {
    d.palette[3 * i] = palette->colors[i].r;
    d.palette[3 * i + 1] = palette->colors[i].g;
    d.palette[3 * i + 2] = palette->colors[i].b;
  }
  d.indexed = true;
}

// TGA has no signature: only a file named so is read as one.
bool IsTgaName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".tga";
}

// The temporary file's name, for the signal handler to remove.
char pending_temp[4096];

// Runs in a signal handler: only async-signal-safe calls.
void RemovePendingAndDie(int sig) {
  if (pending_temp[0] != '\0') unlink(pending_temp);
  signal(sig, SIG_DFL);
  raise(sig);
}

class TempGuard {
 public:
  explicit TempGuard(const std::string& path) : path_(path) {
    if (path.size() < sizeof pending_temp) {
      std::memcpy(pending_temp, path.c_str(), path.size() + 1);
    }
    // A signal that the program was started with ignored (nohup's SIGHUP, a
    // shell's trap '') stays ignored.
    for (int i = 0; i < kCount; ++i) {
      sigaction(kSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = RemovePendingAndDie;
      sigemptyset(&sa.sa_mask);
      sigaction(kSignals[i], &sa, nullptr);
    }
  }
  ~TempGuard() {
    if (!kept_) unlink(path_.c_str());
    pending_temp[0] = '\0';
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  // SIGXFSZ: a write past the file-size limit ends the program unless the
  // signal is ignored.
  static constexpr int kCount = 5;
  static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
  std::string path_;
  struct sigaction old_[kCount];
  bool kept_ = false;
};

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

Input ReadInput(const std::string& path) {
  // O_NONBLOCK: a FIFO in place of the picture must not hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(kNoInputExit, path, SystemReason());
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = S_ISDIR(st.st_mode);
    close(fd);
    Fail(kNoInputExit, path, directory ? "is a directory" : "not a regular file");
  }
  if (st.st_size > kLargestInput) {
    close(fd);
    Fail(kDataExit, path, "too large for a picture");
  }
  Input in;
  in.device = st.st_dev;
  in.inode = st.st_ino;
  in.bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < in.bytes.size()) {
    const ssize_t n = read(fd, in.bytes.data() + done, in.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string reason = SystemReason();
      close(fd);
      Fail(kNoInputExit, path, reason);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  in.bytes.resize(done);
  close(fd);
  return in;
}

Decoded DecodePicture(const Input& input, const std::string& path) {
  if (input.bytes.empty()) Fail(kDataExit, path, "not a picture (the file is empty)");
  Surface surface = Load(input, nullptr);
  if (!surface && IsTgaName(path)) surface = Load(input, "TGA");
  if (!surface) Fail(kDataExit, path, "not a picture that picshow-convert reads");
  Decoded d;
  d.width = surface->w;
  d.height = surface->h;
  if (d.width < 1 || d.height < 1) Fail(kDataExit, path, "a picture without pixels");
  d.rgba = RgbaOf(surface.get(), path);
  if (surface->format->palette != nullptr && surface->format->BitsPerPixel <= 8) {
    IndicesOf(surface.get(), d, path);
  }
  return d;
}

void RefuseSameFile(const Input& input, const std::string& output) {
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && st.st_dev == input.device && st.st_ino == input.inode) {
    Fail(kCannotCreateExit, output, "is the input file; the input is never overwritten");
  }
}

void WriteOutput(const std::string& output, const std::vector<uint8_t>& bytes) {
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(kCannotCreateExit, output, "is a directory");
  }
  std::string temp = DirectoryOf(output) + "/.picshow-convert.XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) Fail(kCannotCreateExit, output, SystemReason());
  TempGuard guard(temp);
  // What a new file gets under the user's umask: mkstemp makes it 0600.
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  std::string reason = ok ? "" : SystemReason();
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = SystemReason();
  }
  if (ok && rename(temp.c_str(), output.c_str()) != 0) {
    ok = false;
    reason = SystemReason();
  }
  if (!ok) Fail(kCannotCreateExit, output, reason);
  guard.Keep();
}

}  // namespace convert
