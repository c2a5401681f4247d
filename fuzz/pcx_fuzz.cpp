// libFuzzer target: the whole load of pics.d through LoadPcx on the
// simulated PC, with the file's bytes and the free memory taken from the
// input.
//
// Input: two bytes, little-endian, give the heap size in 4-byte units
// (0 to 262140 bytes, enough to reach every memory test of the loader);
// the rest is the file.
//
// The picture buffer comes from the simulated heap, which hands out every
// block as a host allocation of exactly its size, and so does the loader's
// block of compressed data: AddressSanitizer reports a write outside the
// picture and a read past the compressed data as they happen. A hang is
// libFuzzer's -timeout. Beyond that, the loader's contract is checked on
// every input and a breach aborts.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/types.h"
#include "pc/pc.h"
#include "pcx/pcx.h"
#include "sim/machine.h"

namespace {

constexpr uint8_t kPictureCanary = 0xA5;
constexpr uint8_t kPaletteCanary = 0xFF;  // above 63: no scaled level is this

std::string& Directory() {
  static std::string dir;
  return dir;
}

void RemoveDirectory() {
  if (Directory().empty()) return;
  unlink((Directory() + "/pics.d").c_str());
  rmdir(Directory().c_str());
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "pcx_fuzz: contract broken: %s\n", what);
  std::abort();
}

bool WritePicture(const uint8_t* data, size_t size) {
  const std::string path = Directory() + "/pics.d";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool AllBytes(const void* p, size_t n, uint8_t value) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != value) return false;
  }
  return true;
}

// One sign of a 256-colour PCX picture is enough for the loader.
bool HeaderPasses(const uint8_t* file, size_t size) {
  if (size < PcxHeaderSize) return false;
  return file[0] == 10 || file[1] == 5 || file[3] == 8 || file[65] == 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") +
                      "/picshow-fuzz-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("pcx_fuzz: mkdtemp");
    std::exit(1);
  }
  Directory() = templ;
  std::atexit(RemoveDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const uint32_t heap = (static_cast<uint32_t>(data[0]) | data[1] << 8) * 4u;
  const uint8_t* file = data + 2;
  const size_t file_size = size - 2;
  if (!WritePicture(file, file_size)) {
    std::perror("pcx_fuzz: writing pics.d");
    std::abort();
  }

  sim::MachineOptions options;
  options.directory = Directory();
  options.heap_bytes = heap;
  sim::Machine m(options);

  bool returned = false;
  LoadResult result = 0xFF;
  bool picture_untouched = false;
  bool palette_untouched = false;
  const char* message = "";
  size_t blocks_after_load = 0;
  size_t files_after_load = 0;
  Palette colors;
  std::memset(&colors, kPaletteCanary, sizeof colors);

  const uint8_t code = m.Run([&] {
    const pc::Block picture = pc::AllocateBlock(PictureSize);
    std::memset(picture.bytes, kPictureCanary, PictureSize);
    result = LoadPcx("pics.d", picture, colors);
    returned = true;
    picture_untouched = AllBytes(picture.bytes, PictureSize, kPictureCanary);
    palette_untouched = AllBytes(&colors, sizeof colors, kPaletteCanary);
    message = LoadResultText();
    blocks_after_load = m.heap().blocks();
    files_after_load = m.files().open_files();
    pc::ReleaseBlock(picture, PictureSize);
  });

  if (!returned) {
    // Only two run-time errors can end a load of a file that is there and
    // stays put: no memory for the picture, or a file too short for its
    // header.
    if (heap < PictureSize) {
      Check(code == 203, "no picture buffer must end with 203");
    } else {
      Check(code == 100, "a fatal end other than 203 must be a short read");
      Check(file_size < PcxHeaderSize, "only a file shorter than its header reads short");
    }
    return 0;
  }

  Check(heap >= PictureSize, "the picture buffer cannot come from a heap that small");
  Check(code == 0, "a load that returns ends the program normally here");
  Check(result <= 3 && result != 1, "a file that is there gives 0, 2 or 3");
  Check(blocks_after_load == 1, "the loader releases its block on every path");
  Check(files_after_load == 0, "the loader closes the file on every path");
  Check(file_size >= PcxHeaderSize, "a short header must not load");
  if (!HeaderPasses(file, file_size)) {
    Check(result == 2, "a failed header test gives 2");
  }
  if (result == 3 || !HeaderPasses(file, file_size)) {
    Check(picture_untouched, "the limit tests come before any write to the picture");
  }
  // The message for every result the loader gives has its fixed length.
  const size_t message_lengths[] = {9, 16, 42, 27};
  Check(std::strlen(message) == message_lengths[result], "the message fits the result");
  if (result == 0) {
    for (size_t i = 0; i < sizeof colors; ++i) {
      Check(reinterpret_cast<const uint8_t*>(&colors)[i] <= 63, "levels are 6-bit");
    }
  } else {
    Check(palette_untouched, "a failed load leaves the palette alone");
  }
  return 0;
}
