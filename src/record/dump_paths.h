// The dump files of picshow-record, checked before any of them is opened:
// a dump must never overwrite the picture or another dump.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/options.h"

namespace record {

// A dump file that the options name: the option and its path.
struct DumpPath {
  const char* option;
  const std::string* path;
};

// Every dump option that names a file, in the order of kDumps.
inline std::vector<DumpPath> DumpPaths(const Options& o) {
  std::vector<DumpPath> named;
  for (const DumpRow& d : kDumps) {
    if (!(o.*d.path).empty()) named.push_back({d.option, &(o.*d.path)});
  }
  return named;
}

// Null when every dump names a file of its own; else the reason to refuse:
// a dump that names the picture, or two dumps that name the same file. Two
// paths name the same file when they reach the same device and inode,
// whatever their spelling (links, "./", "..", symlinks); a path that does
// not exist yet names the entry it would create, found by its directory's
// device and inode and its last name. Nothing is opened or created.
std::optional<std::string> DumpConflict(const Options& options, const std::string& picture);

}  // namespace record
