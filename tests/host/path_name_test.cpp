// The parts of a path that the host programs look at: the directory that an
// output's temporary file goes to, the last name that a dump is known by,
// and the ending that chooses the video's format and a TGA picture.
#include <gtest/gtest.h>

#include <string>

#include "host/path_name.h"

namespace host {
namespace {

TEST(PathName, DirectoryAndLastName) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
  } cases[] = {
      {"show.gif", ".", "show.gif"},     {"out/show.gif", "out", "show.gif"},
      {"/show.gif", "/", "show.gif"},    {"/a/b/c", "/a/b", "c"},
      {"./show.gif", ".", "show.gif"},   {"dir/", "dir", ""},
      {"../x", "..", "x"},               {"", ".", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.directory);
    EXPECT_EQ(LastName(c.path), c.name);
  }
}

// A name that is only the ending names a hidden file, as ls -a and a file
// manager show it, wherever it is: neither a GIF to write nor a TGA to read.
TEST(PathName, Suffix) {
  const struct {
    const char* path;
    const char* suffix;
    bool has;
  } cases[] = {
      {"show.gif", ".gif", true},      {"SHOW.GIF", ".gif", true},
      {"Show.Gif", ".gif", true},      {"x.gif", ".gif", true},
      {"dir/show.gif", ".gif", true},  {"photo.TGA", ".tga", true},
      {".gif", ".gif", false},         {"dir/.gif", ".gif", false},
      {".tga", ".tga", false},         {"/pics/.tga", ".tga", false},
      {"show.gif.txt", ".gif", false}, {"showgif", ".gif", false},
      {"dir.gif/show", ".gif", false}, {"show.webp", ".gif", false},
      {"gif", ".gif", false},          {"", ".gif", false},
      {"a.webp", ".webp", true},       {".webp", ".webp", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasSuffix(c.path, c.suffix), c.has) << c.path << " " << c.suffix;
  }
}

}  // namespace
}  // namespace host
