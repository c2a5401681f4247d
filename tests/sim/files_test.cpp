// The simulated PC's files: DOS's rules for what opens, on a host file
// that is only ever open for reading.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "sim/runtime.h"
#include "support/temp_dir.h"

namespace {

// The access modes of this process's descriptors open on path.
std::vector<int> AccessModesOn(const std::string& path) {
  char wanted[PATH_MAX];
  if (realpath(path.c_str(), wanted) == nullptr) return {};
  std::vector<int> modes;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return {};
  while (const dirent* e = readdir(fds)) {
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    char target[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (std::string(target) == wanted) modes.push_back(fcntl(atoi(e->d_name), F_GETFL) & O_ACCMODE);
  }
  closedir(fds);
  return modes;
}

TEST(SimFiles, ThePictureIsOpenForReadingOnly) {
  support::TempDir dir;
  dir.Write("pics.d", std::vector<uint8_t>(200, 7));
  sim::Files files(dir.path());
  uint16_t handle = 0;
  ASSERT_EQ(files.Open("pics.d", handle), 0);
  EXPECT_EQ(AccessModesOn(dir.File("pics.d")), std::vector<int>{O_RDONLY});
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_TRUE(AccessModesOn(dir.File("pics.d")).empty());
}

// DOS opens the file for reading and writing, so a file without the
// owner's write bit (DOS's read-only attribute) gives access denied, even
// to root, who could write it.
TEST(SimFiles, AFileWithoutWritePermissionDoesNotOpen) {
  support::TempDir dir;
  dir.Write("pics.d", std::vector<uint8_t>(200, 7));
  for (const mode_t mode : {0444, 0464, 0466}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(dir.File("pics.d").c_str(), mode), 0);
    sim::Files files(dir.path());
    uint16_t handle = 99;
    EXPECT_EQ(files.Open("pics.d", handle), 5);
    EXPECT_EQ(handle, 99);
    EXPECT_EQ(files.open_files(), 0u);
  }
}

// What an open of a name reaches: the directory's file, a host file that
// stands for it, or bytes held in memory, whatever the case of the name.
TEST(SimFiles, StandInsAndHeldFilesTakeThePlaceOfTheDirectorysFile) {
  support::TempDir dir, elsewhere;
  dir.Write("pics.d", std::vector<uint8_t>(10, 1));
  elsewhere.Write("mine.pcx", std::vector<uint8_t>(20, 2));
  struct Case {
    const char* name;
    const char* stand_in;  // or null
    bool held;
    uint8_t byte;
    uint32_t size;
  };
  for (const Case& k : {Case{"pics.d", nullptr, false, 1, 10}, Case{"PICS.D", "mine", false, 2, 20},
                        Case{"pics.d", "mine", true, 3, 30}, Case{"Pics.D", nullptr, true, 3, 30}}) {
    SCOPED_TRACE(std::string(k.name) + (k.stand_in ? " stand-in" : "") + (k.held ? " held" : ""));
    sim::Files files(dir.path());
    if (k.stand_in != nullptr) files.Stand("pics.d", elsewhere.File("mine.pcx"));
    if (k.held) files.Hold("pics.d", std::vector<uint8_t>(30, 3));
    uint16_t handle = 0;
    ASSERT_EQ(files.Open(k.name, handle), 0);
    uint32_t size = 0;
    EXPECT_EQ(files.Size(handle, size), 0);
    EXPECT_EQ(size, k.size);
    std::vector<uint8_t> got(k.size + 1, 0);
    EXPECT_EQ(files.Read(handle, got.data(), 4), 0);
    EXPECT_EQ(got[0], k.byte);
    EXPECT_EQ(got[3], k.byte);
    // The rest and one more: a short read.
    EXPECT_EQ(files.Read(handle, got.data(), static_cast<uint16_t>(k.size - 3)), 100);
    EXPECT_EQ(files.open_files(), 1u);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(files.Close(handle), 6) << "closed once only";
    EXPECT_EQ(files.open_files(), 0u);
    EXPECT_EQ(files.Open("other.d", handle), 2) << "other names still reach the directory";
  }
}

// The start of a larger file, held: the program sees the whole file's size,
// reads what is held, comes up short at the size's end as on a short file,
// and a read beyond the bytes held is the simulated PC's fault, never made-up
// bytes.
TEST(SimFiles, TheHeldStartOfAFileHasTheFilesSize) {
  sim::Files files("");
  std::vector<uint8_t> start(100);
  for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i);
  files.Hold("pics.d", start, 1u << 30);
  uint16_t handle = 0;
  ASSERT_EQ(files.Open("pics.d", handle), 0);
  uint32_t size = 0;
  EXPECT_EQ(files.Size(handle, size), 0);
  EXPECT_EQ(size, 1u << 30);
  std::vector<uint8_t> got(100);
  EXPECT_EQ(files.Read(handle, got.data(), 60), 0);
  EXPECT_EQ(files.Read(handle, got.data() + 60, 40), 0);
  EXPECT_EQ(got, start);
  EXPECT_THROW(files.Read(handle, got.data(), 1), sim::Fault);
  EXPECT_EQ(files.Close(handle), 0);

  files.Hold("short.pcx", start, 100);
  ASSERT_EQ(files.Open("short.pcx", handle), 0);
  EXPECT_EQ(files.Read(handle, got.data(), 128), 100);  // ShortReadError
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 100), start);
}

}  // namespace
