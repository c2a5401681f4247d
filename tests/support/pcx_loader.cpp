/*
 * Runs LoadPcx inside a simulated machine and copies everything a test may check into an Outcome.
 * Put fills the temporary directory, which Load then gives the machine as its current directory.
 * Each Load builds a new machine, picture and palette, so only the files carry over between loads.
 */
#include "support/pcx_loader.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "pcx/pcx.h"
#include "sim/machine.h"

namespace pcxtest {
namespace {

constexpr uint8_t kGuard = 0x3C;

// A decoder that writes outside the picture lands in a guard, in every
// build; the address sanitizer catches what reaches further.
struct GuardedPicture {
  uint8_t before[4096];
  Picture image;
  uint8_t after[70000];
};

bool AllAre(const uint8_t* p, size_t n, uint8_t v) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != v) return false;
  }
  return true;
}

}  // namespace

// The mode is set by chmod after the write, so the umask does not alter it.
void Loader::Put(const std::string& name, const Bytes& bytes, mode_t mode) const {
  dir_.Write(name, bytes);
  if (chmod(dir_.File(name).c_str(), mode) != 0) throw std::runtime_error("chmod " + name);
}

Outcome Loader::Load(const std::string& name) const {
  sim::MachineOptions options;
  options.directory = dir_.path();
  options.heap_bytes = heap_bytes_;
  sim::Machine m(options);
  auto guarded = std::make_unique<GuardedPicture>();
  // The guard value goes over the whole struct first, then the image fill over the middle; the
  // other order would wipe out the image fill.
  std::memset(guarded.get(), kGuard, sizeof *guarded);
  std::memset(&guarded->image, kImageFill, sizeof guarded->image);
  Palette colors;
  std::memset(&colors, kColorsFill, sizeof colors);

  Outcome out;
  out.exit_code = m.Run([&] {
    // If the program ends inside LoadPcx, the lines after it do not run and result keeps its -1.
    out.result = LoadPcx(name.c_str(), pc::Block{guarded->image.Pixels}, colors);
    out.text = LoadResultText();
    out.files_open = m.files().open_files();
  });
  out.image.assign(guarded->image.Pixels, guarded->image.Pixels + PictureSize);
  const auto* c = reinterpret_cast<const uint8_t*>(&colors);
  out.colors.assign(c, c + sizeof colors);
  out.output = m.output();
  out.blocks_left = m.heap().blocks();
  out.guards_intact = AllAre(guarded->before, sizeof guarded->before, kGuard) &&
                      AllAre(guarded->after, sizeof guarded->after, kGuard);
  return out;
}

Bytes Pcx(const fixture::PcxHeaderFields& header, const Bytes& data, uint8_t marker) {
  return fixture::BuildPcx(header, data, fixture::GreyPalette(), marker);
}

// Dropping two bits takes 0..255 to the DAC's 0..63: 255 becomes 63, 128 becomes 32.
Bytes ScaledGrey() {
  Bytes out;
  for (uint8_t b : fixture::GreyPalette()) out.push_back(b >> 2);
  return out;
}

}  // namespace pcxtest
