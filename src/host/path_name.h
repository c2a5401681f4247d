// The parts of a file's path that the host programs look at: its directory,
// its last name and that name's ending. Only '/' separates; nothing is
// looked up on disk.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace host {

// The directory that path's last name is in: "." for a bare name, "/" for a
// name in the root.
inline std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What follows the last '/': the name of the file itself.
inline std::string LastName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when path's last name ends with suffix (".gif"), in any case, and
// something comes before it: a name that is only the suffix (".gif") is a
// hidden file with no suffix, as a shell or a file manager sees it.
inline bool HasSuffix(const std::string& path, const char* suffix) {
  const std::string name = LastName(path);
  const size_t n = std::strlen(suffix);
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[name.size() - n + i]);
    if (std::tolower(c) != std::tolower(static_cast<unsigned char>(suffix[i]))) return false;
  }
  return true;
}

}  // namespace host
