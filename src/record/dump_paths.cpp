#include "record/dump_paths.h"

#include <sys/stat.h>

#include <tuple>

#include "host/path_name.h"
#include "host/shown_name.h"

namespace record {
namespace {

// Where a path leads: the file itself when it exists, else the name it
// would get in its directory. A path whose directory cannot be reached is
// only its own spelling; opening it for writing will fail anyway.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // the last name, for a file yet to be created

  bool operator==(const FileIdentity& o) const {
    return std::tie(exists, device, inode, name) == std::tie(o.exists, o.device, o.inode, o.name);
  }
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  id.name = host::LastName(path);
  if (stat(host::DirectoryOf(path).c_str(), &st) == 0) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
  } else {
    id.name = path;
  }
  return id;
}

}  // namespace

std::optional<std::string> DumpConflict(const Options& options, const std::string& picture) {
  const FileIdentity picture_id = IdentityOf(picture);
  const std::vector<DumpPath> dumps = DumpPaths(options);
  std::vector<FileIdentity> ids;
  for (const DumpPath& d : dumps) ids.push_back(IdentityOf(*d.path));
  for (size_t i = 0; i < dumps.size(); ++i) {
    if (ids[i] == picture_id) {
      return std::string(dumps[i].option) + " " + host::ShownName(*dumps[i].path) +
             " names the picture " + host::ShownName(picture);
    }
    for (size_t j = 0; j < i; ++j) {
      if (ids[i] == ids[j]) {
        return std::string(dumps[j].option) + " " + host::ShownName(*dumps[j].path) + " and " +
               dumps[i].option + " " + host::ShownName(*dumps[i].path) + " name the same file";
      }
    }
  }
  return std::nullopt;
}

}  // namespace record
