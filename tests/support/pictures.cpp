/*
 * Makes test pictures by running command-line tools through Run, and fetches the frame the show
 * draws for a picture. MakeWithTool is the common step for the generated files; ShownFrame calls
 * Run itself, because a failed show is a result to return and not a test failure.
 */
#include "support/pictures.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace support {

void MakeWithTool(const std::vector<std::string>& argv, const std::string& directory) {
  ChildOptions o;
  o.directory = directory;
  // A tool that cannot start or runs past 120 seconds leaves exit_code at -1, so it fails the
  // check below too.
  const Outcome r = Run(argv, o, 120);
  ASSERT_EQ(r.exit_code, 0) << argv[0] << ": " << r.out << r.err;
}

// The caller supplies 3 * width * height bytes: 9216 for 64x48. The maximum of 255 in the header
// means one byte per level.
std::vector<uint8_t> Ppm(int width, int height, const std::vector<uint8_t>& rgb) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), rgb.begin(), rgb.end());
  return file;
}

std::vector<uint8_t> ShownFrame(const std::string& record_path, const std::string& picture,
                                const std::vector<std::string>& options, Outcome* outcome) {
  TempDir elsewhere;  // no pics.d there: only the picture named can load
  ChildOptions o;
  o.directory = elsewhere.path();
  // The child runs in the temporary directory, so frame.bin lands there, and a relative
  // record_path or picture would be looked up there too.
  std::vector<std::string> argv = {record_path, "--key-at", "1", "--frame", "frame.bin"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(picture);
  const Outcome r = Run(argv, o, 120);
  // Handed over before the exit code is checked, so the caller can see why a run failed.
  if (outcome != nullptr) *outcome = r;
  if (r.exit_code != 0) return {};
  return ReadBytes(elsewhere.File("frame.bin"));
}

void MakeNoisyPhoto(const std::string& directory, const std::string& name) {
  MakeWithTool({"convert", "-seed", "11", "-size", "800x600", "plasma:fractal", "-attenuate", "1",
                "+noise", "Gaussian", "-resize", "4000x3000", "-quality", "90", name},
               directory);
}

// Each stored operation undoes the turn its tag asks for: tag 6 tells the viewer to rotate by 90
// degrees clockwise, so the picture is stored rotated by -90.
const std::vector<Turn>& Turns() {
  static const std::vector<Turn> turns = {
      {"jpg", 1, {}},
      {"jpg", 2, {"-flop"}},
      {"jpg", 3, {"-rotate", "180"}},
      {"jpg", 4, {"-flip"}},
      {"jpg", 5, {"-transpose"}},
      {"jpg", 6, {"-rotate", "-90"}},
      {"jpg", 7, {"-transverse"}},
      {"jpg", 8, {"-rotate", "90"}},
      {"png", 6, {"-rotate", "-90"}},
      {"webp", 8, {"-rotate", "90"}},
  };
  return turns;
}

void MakeTurnedPictures(const std::string& directory, const Turn& turn) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int k = y / 16 * 4 + x / 16;
      // 7 and 12 share no factor, so 7 * k % 12 takes each value 0..11 once: blocks 0, 1, 2 get
      // levels 20, 146, 56. The highest is 218, which fits a byte.
      const auto level = static_cast<uint8_t>(20 + 18 * (7 * k % 12));
      rgb.insert(rgb.end(), {level, level, static_cast<uint8_t>(level / 2)});
    }
  }
  TempDir work;
  work.Write("blocks.ppm", Ppm(64, 48, rgb));
  const std::string ext = turn.extension;
  const std::vector<std::string> keep =
      ext == "jpg"    ? std::vector<std::string>{"-quality", "100", "-sampling-factor", "1x1"}
      : ext == "webp" ? std::vector<std::string>{"-define", "webp:lossless=true"}
                      : std::vector<std::string>{};
  for (const bool stored : {false, true}) {
    std::vector<std::string> argv = {"convert", work.File("blocks.ppm")};
    if (stored) argv.insert(argv.end(), turn.stored.begin(), turn.stored.end());
    argv.insert(argv.end(), keep.begin(), keep.end());
    argv.push_back((stored ? "stored." : "upright.") + ext);
    MakeWithTool(argv, directory);
  }
  // The tag goes on last and only on the stored file. With -n exiftool takes the orientation as a
  // number.
  MakeWithTool({"exiftool", "-q", "-n", "-overwrite_original",
                "-Orientation=" + std::to_string(turn.orientation), "stored." + ext},
               directory);
}

}  // namespace support
