#include "support/pictures.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace support {

void MakeWithTool(const std::vector<std::string>& argv, const std::string& directory) {
  ChildOptions o;
  o.directory = directory;
  const Outcome r = Run(argv, o, 120);
  ASSERT_EQ(r.exit_code, 0) << argv[0] << ": " << r.out << r.err;
}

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
  std::vector<std::string> argv = {record_path, "--key-at", "1", "--frame", "frame.bin"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(picture);
  const Outcome r = Run(argv, o, 120);
  if (outcome != nullptr) *outcome = r;
  if (r.exit_code != 0) return {};
  return ReadBytes(elsewhere.File("frame.bin"));
}

}  // namespace support
