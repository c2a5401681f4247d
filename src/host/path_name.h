// The parts of a file's path that the host programs look at: its directory,
// its last name and that name's ending, as std::filesystem::path takes them
// apart. Only '/' separates; nothing is looked up on disk.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

namespace host {

// The directory that path's last name is in: "." for a bare name, "/" for a
// name in the root.
inline std::string DirectoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// What follows the last '/': the name of the file itself.
inline std::string LastName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// True when path's last name ends with suffix (".gif"), in any case, and
// something comes before it: a name that is only the suffix (".gif") is a
// hidden file with no ending, as a shell, a file manager and
// std::filesystem see it.
inline bool HasSuffix(const std::string& path, const char* suffix) {
  const std::string ending = std::filesystem::path(path).extension().string();
  return ending.size() == std::strlen(suffix) &&
         std::equal(ending.begin(), ending.end(), suffix, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace host
