/*
 * Gives a test a uniquely named directory that goes away with the object, and reads whole files
 * back as bytes or text. Creating the directory and writing into it throw on failure, while
 * reading yields an empty result.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fixture/pcx_writer.h"

namespace support {

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ =
      std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/picshow-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and templ
  // holds the real name afterwards.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // With an error code a failed removal is not thrown, which matters because an exception leaving
  // a destructor ends the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  if (!fixture::WriteFile(File(name), bytes)) throw std::runtime_error("cannot write " + name);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, so a missing file looks the same as an
  // empty one.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace support
