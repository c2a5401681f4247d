// How fast LoadPcx turns a file into pixels, next to SDL_image's PCX loader
// on the same files.
//
// Both loaders start from the file on disk every time: LoadPcx on the
// simulated PC (open, header, one read of the compressed data, decode,
// palette, close), SDL_image from SDL_RWFromFile to the freed surface. The
// figure is megabytes (10^6 bytes) of decoded pixels per second; after the
// run a table gives LoadPcx's speed as a multiple of SDL_image's. The
// decoder is also timed alone, from memory, to show what the file steps cost.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/types.h"
#include "fixture/pcx_writer.h"
#include "pcx/pcx.h"
#include "sim/machine.h"

namespace {

constexpr int kWidth = 320;

// One kind of picture: its file and how much faster than SDL_image LoadPcx
// is meant to be on it.
struct Kind {
  std::string name;
  std::string description;
  fixture::PcxHeaderFields header;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> data;  // the run-length encoded rows
  double goal;
  std::string file;  // name inside the temporary directory
};

// Indices squeezed into 1..191, so that every byte of the standard encoding
// below C0h is a pixel of its own and no pixel needs an escape.
std::vector<uint8_t> BelowRunFlags(std::vector<uint8_t> pixels) {
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(1 + (p - 1) * 190 / 254);
  return pixels;
}

Kind Standard(std::string name, std::string description, std::vector<uint8_t> pixels,
              double goal) {
  Kind k{std::move(name), std::move(description), {}, std::move(pixels), {}, goal, {}};
  k.data = fixture::EncodeRows(k.pixels, kWidth);
  return k;
}

// A run byte before every pixel doubles the data, so the loader's limit of
// 64000 compressed bytes holds 320 x 100 pixels of it.
Kind Escaped() {
  std::vector<uint8_t> pixels = fixture::PatternPixels(fixture::Pattern::kNoise);
  pixels.resize(kWidth * 100);
  Kind k{"escaped", "a run byte before every pixel, 320x100", {}, pixels, {}, 2.0, {}};
  k.header.ymax = 99;
  k.data = fixture::EncodeEscaped(k.pixels);
  return k;
}

std::vector<Kind> MakeKinds() {
  std::vector<Kind> kinds;
  kinds.push_back(Standard("noise", "pseudo-random bytes below C0h: almost all literals",
                           BelowRunFlags(fixture::PatternPixels(fixture::Pattern::kNoise)),
                           5.0));
  kinds.push_back(Standard("plasma", "smooth shading below C0h: photo-like, short runs",
                           BelowRunFlags(fixture::PatternPixels(fixture::Pattern::kPlasma)),
                           5.0));
  kinds.push_back(Standard("flat", "broad bands: runs of up to 63 bytes",
                           fixture::PatternPixels(fixture::Pattern::kFlat), 2.0));
  kinds.push_back(Escaped());
  return kinds;
}

// How the encoded data of a kind is made up, so that the figures can be read
// against what the decoder had to do.
std::string Makeup(const Kind& k) {
  size_t literals = 0, runs = 0, run_pixels = 0;
  for (size_t i = 0; i < k.data.size();) {
    if (k.data[i] >= 0xC0) {
      ++runs;
      run_pixels += k.data[i] - 0xC0;
      i += 2;
    } else {
      ++literals;
      ++i;
    }
  }
  char text[160];
  std::snprintf(text, sizeof text, "%zu data bytes: %zu literals, %zu runs (%zu pixels)",
                k.data.size(), literals, runs, run_pixels);
  return text;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "picshow-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

uint32_t PixelCount(const Kind& k) {
  return (static_cast<uint32_t>(k.header.xmax) + 1) * (k.header.ymax - k.header.ymin + 1);
}

void SetPixelRate(benchmark::State& state, const Kind& k) {
  state.counters["pixel_MB"] =
      benchmark::Counter(PixelCount(k) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// LoadPcx on the simulated PC, with the file in its current directory. The
// caller's picture and palette are allocated once, as the program does.
void BenchLoadPcx(benchmark::State& state, const Kind* k, const std::string* dir) {
  sim::MachineOptions options;
  options.directory = *dir;
  sim::Machine machine(options);
  auto image = std::make_unique<Picture>();
  auto colors = std::make_unique<Palette>();
  const char* name = k->file.c_str();
  LoadResult result = 0;
  const uint8_t exit_code = machine.Run([&] {
    for (auto _ : state) {
      result = LoadPcx(name, pc::Block{image->Pixels}, *colors);
      if (result != 0) break;
      benchmark::DoNotOptimize(image->Pixels[0]);
      benchmark::ClobberMemory();
    }
  });
  if (exit_code != 0 || result != 0) {
    state.SkipWithError(("LoadPcx gave " + std::to_string(result) + ", exit code " +
                         std::to_string(exit_code))
                            .c_str());
    return;
  }
  SetPixelRate(state, *k);
}

// The decoder alone, from the data in memory: what is left of LoadPcx's
// time once the file steps are taken away.
void BenchDecode(benchmark::State& state, Kind* k) {
  auto image = std::make_unique<Picture>();
  const pc::Block data{k->data.data()};
  const auto size = static_cast<uint16_t>(k->data.size());
  const auto rows = static_cast<uint16_t>(k->header.ymax - k->header.ymin + 1);
  for (auto _ : state) {
    DecodePcxRows(data, size, rows, k->header.bytes_per_line, pc::Block{image->Pixels});
    benchmark::DoNotOptimize(image->Pixels[0]);
    benchmark::ClobberMemory();
  }
  SetPixelRate(state, *k);
}

SDL_Surface* SdlLoad(const std::string& path) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  SDL_Surface* surface = IMG_LoadPCX_RW(file);
  SDL_RWclose(file);
  return surface;
}

void BenchSdlImage(benchmark::State& state, const Kind* k, const std::string* dir) {
  const std::string path = *dir + "/" + k->file;
  for (auto _ : state) {
    SDL_Surface* surface = SdlLoad(path);
    if (surface == nullptr) {
      state.SkipWithError(("IMG_LoadPCX_RW failed: " + std::string(SDL_GetError())).c_str());
      return;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
  SetPixelRate(state, *k);
}

// Both loaders must have done the whole job, or the comparison means
// nothing: the same pixels, and the same palette at their own levels.
bool LoadersAgree(const Kind& k, const std::string& dir) {
  sim::MachineOptions options;
  options.directory = dir;
  sim::Machine machine(options);
  auto image = std::make_unique<Picture>();
  auto colors = std::make_unique<Palette>();
  LoadResult result = 1;
  machine.Run([&] { result = LoadPcx(k.file.c_str(), pc::Block{image->Pixels}, *colors); });
  if (result != 0) {
    std::fprintf(stderr, "%s: LoadPcx gave %d\n", k.name.c_str(), result);
    return false;
  }
  SDL_Surface* surface = SdlLoad(dir + "/" + k.file);
  if (surface == nullptr) {
    std::fprintf(stderr, "%s: SDL_image: %s\n", k.name.c_str(), SDL_GetError());
    return false;
  }
  const int rows = static_cast<int>(k.pixels.size()) / kWidth;
  bool same = surface->w == kWidth && surface->h == rows && surface->format->palette != nullptr;
  for (int y = 0; same && y < rows; ++y) {
    const auto* sdl_row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    const uint8_t* our_row = image->Pixels + y * kWidth;
    const uint8_t* want = k.pixels.data() + y * kWidth;
    same = std::equal(want, want + kWidth, our_row) && std::equal(want, want + kWidth, sdl_row);
  }
  for (int i = 0; same && i < 256; ++i) {
    const SDL_Color c = surface->format->palette->colors[i];
    const PaletteEntry e = colors->Entries[i];
    same = e.Red == c.r >> 2 && e.Green == c.g >> 2 && e.Blue == c.b >> 2;
  }
  SDL_FreeSurface(surface);
  if (!same) std::fprintf(stderr, "%s: the loaders disagree on the picture\n", k.name.c_str());
  return same;
}

// Prints the usual table and keeps each benchmark's pixel rate for the
// comparison at the end.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  RateReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      // With repetitions the mean stands for the family; without, the run.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      auto it = run.counters.find("pixel_MB");
      if (it != run.counters.end()) rates[run.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(reports);
  }
  std::map<std::string, double> rates;
};

std::string OursName(const Kind& k) { return "LoadPcx/" + k.name; }
std::string SdlName(const Kind& k) { return "SDL_image/" + k.name; }

// LoadPcx's rate as a multiple of SDL_image's, against the goal.
void PrintComparison(const std::vector<Kind>& kinds, const RateReporter& reporter) {
  std::printf("\n%-9s %12s %12s %8s %6s\n", "picture", "LoadPcx MB/s", "SDL MB/s", "ratio",
              "goal");
  for (const Kind& k : kinds) {
    auto ours = reporter.rates.find(OursName(k));
    auto sdl = reporter.rates.find(SdlName(k));
    if (ours == reporter.rates.end() || sdl == reporter.rates.end()) continue;
    const double ratio = ours->second / sdl->second;
    const bool met = ratio >= k.goal;
    std::printf("%-9s %12.1f %12.1f %7.2fx %5.0fx %s\n", k.name.c_str(), ours->second,
                sdl->second, ratio, k.goal, met ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  TempDir dir;
  std::vector<Kind> kinds = MakeKinds();
  const std::vector<uint8_t> palette = fixture::GreyPalette();
  for (Kind& k : kinds) {
    k.file = k.name + ".pcx";
    if (k.data.size() > PictureSize) {
      std::fprintf(stderr, "%s: %zu bytes of data, over the loader's limit\n", k.name.c_str(),
                   k.data.size());
      return 1;
    }
    if (!fixture::WriteFile(dir.path() + "/" + k.file,
                            fixture::BuildPcx(k.header, k.data, palette))) {
      std::fprintf(stderr, "cannot write %s in %s\n", k.file.c_str(), dir.path().c_str());
      return 1;
    }
    if (!LoadersAgree(k, dir.path())) return 1;
    std::printf("%-9s %s; %s\n", k.name.c_str(), k.description.c_str(), Makeup(k).c_str());
  }

  for (const Kind& k : kinds) {
    benchmark::RegisterBenchmark(OursName(k).c_str(), BenchLoadPcx, &k, &dir.path());
    benchmark::RegisterBenchmark(SdlName(k).c_str(), BenchSdlImage, &k, &dir.path());
  }
  for (Kind& k : kinds) {
    benchmark::RegisterBenchmark(("DecodePcxRows/" + k.name).c_str(), BenchDecode, &k);
  }
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintComparison(kinds, reporter);
  return 0;
}
