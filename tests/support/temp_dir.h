// A directory of its own under $TMPDIR for one test, removed with
// everything in it, so that tests can run in parallel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes name in the directory; the test fails at once if it cannot.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // The names in the directory, hidden ones too, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// A file's bytes, or none when it cannot be read; the same as text.
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

}  // namespace support
