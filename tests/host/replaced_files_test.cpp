// Every host program that writes a file, replacing one that is there: the
// new file takes the old one's owner, group and permissions, so that a
// private picture stays private and a file of another user stays theirs;
// a new file gets what the umask gives. Where that cannot be (a user who
// is not root, replacing another user's file, or a writable file in a
// directory they may not write), the old file is left as it was and one
// line says why, by name.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr double kTimeoutSeconds = 120;

// A writer and how it is run to write target, from a picture "in.pcx" in
// its directory.
struct Writer {
  std::string name;
  std::string target;  // the name it writes, whose ending picks the format
  std::function<Args(const std::string&)> argv;
};

std::vector<Writer> Writers() {
  const auto record = [](const char* option) {
    return [option](const std::string& t) {
      return Args{PICSHOW_RECORD, "--key-at", "1", option, t, "in.pcx"};
    };
  };
  std::vector<Writer> writers = {
      {"picshow-record --video", "out.gif", record("--video")},
      {"picshow-record --dac", "out.dac", record("--dac")},
      {"picshow-record --frame", "out.raw", record("--frame")},
      {"picshow-record --trace", "out.txt", record("--trace")},
      {"picshow-sample", "out.pcx", [](const std::string& t) { return Args{PICSHOW_SAMPLE, t}; }},
  };
#ifdef PICSHOW_CONVERT
  writers.push_back({"picshow-convert", "out.pcx", [](const std::string& t) {
                       return Args{PICSHOW_CONVERT, "in.pcx", t};
                     }});
#endif
  return writers;
}

Bytes Picture() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                             fixture::GreyPalette());
}

// The old file a case replaces: a few bytes that no writer writes.
const Bytes kOld = {'o', 'l', 'd', '\n'};

struct Status {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

Status StatusOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A group other than the test's own, to give a file; as root any will do.
gid_t OtherGroup() {
  const group* g = getgrnam("nogroup");
  return g != nullptr ? g->gr_gid : 65534;
}

std::string Ls(const Status& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%04o %d:%d", static_cast<unsigned>(s.mode),
                static_cast<int>(s.uid), static_cast<int>(s.gid));
  return text;
}

class ReplacedFiles : public testing::Test {
 public:
  support::Outcome Run(const Writer& w, const std::string& dir, const Args& before = {}) const {
    Args argv = before;
    const Args own = w.argv(w.target);
    argv.insert(argv.end(), own.begin(), own.end());
    support::ChildOptions o;
    o.directory = dir;
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    return support::Run(argv, o, kTimeoutSeconds);
  }
};

// The old file a case puts in place, and the directory it is in.
struct KeptCase {
  const char* name;
  bool old_file;    // a file is there to be replaced
  mode_t mode;      // its mode
  bool setgid_dir;  // the directory is set-group-ID, of the group OtherGroup()
  uid_t uid;        // the old file's owner and group
  gid_t gid;
  bool through_link = false;  // the writer is named a symbolic link to the old file
};

// Each writer on each case: the file it leaves has the old one's owner,
// group and mode, or for a new file the umask's mode and the group that
// the directory gives.
void ExpectKept(const ReplacedFiles& test, const std::vector<KeptCase>& cases) {
  const uid_t me = geteuid();
  const gid_t mine = getegid();
  for (const Writer& w : Writers()) {
    for (const KeptCase& k : cases) {
      SCOPED_TRACE(w.name + ", " + k.name);
      support::TempDir dir;
      dir.Write("in.pcx", Picture());
      if (k.setgid_dir) {
        ASSERT_EQ(chown(dir.path().c_str(), me, OtherGroup()), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 02775), 0);
      }
      const std::string target = dir.File(w.target);
      Status want{static_cast<mode_t>(0666 & ~Umask()), me, k.setgid_dir ? OtherGroup() : mine};
      if (k.old_file) {
        const std::string old = k.through_link ? dir.File("old") : target;
        dir.Write(k.through_link ? "old" : w.target, kOld);
        if (k.uid != me || k.gid != StatusOf(old).gid) {
          ASSERT_EQ(chown(old.c_str(), k.uid, k.gid), 0);
        }
        ASSERT_EQ(chmod(old.c_str(), k.mode), 0);
        if (k.through_link) {
          // The rename replaces the link: the file it led to keeps its bytes.
          ASSERT_EQ(symlink("old", target.c_str()), 0);
        } else {
          want = StatusOf(target);
        }
      }
      const support::Outcome r = test.Run(w, dir.path());
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(support::ReadBytes(target), kOld) << "not replaced";
      EXPECT_EQ(Ls(StatusOf(target)), Ls(want));
      if (k.through_link) {
        EXPECT_EQ(support::ReadBytes(dir.File("old")), kOld);
      }
    }
  }
}

TEST_F(ReplacedFiles, TheNewFileKeepsTheOldOnesMode) {
  const uid_t me = geteuid();
  const gid_t mine = getegid();
  ExpectKept(*this, {
                        {"private, 0600", true, 0600, false, me, mine},
                        {"for the group, 0640", true, 0640, false, me, mine},
                        {"read-only for all, 0444", true, 0444, false, me, mine},
                        {"new file", false, 0, false, me, mine},
                    });
}

// As root, whose new files are root's: another group's file, a file in a
// set-group-ID directory whose group is not the directory's, and another
// user's file stay so.
TEST_F(ReplacedFiles, AsRootTheNewFileKeepsTheOldOnesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give files to other users and groups";
  const gid_t mine = getegid();
  ExpectKept(*this, {
                        {"0640 of another group", true, 0640, false, 0, OtherGroup()},
                        {"own group in a set-group-ID directory", true, 0640, true, 0, mine},
                        {"new file in a set-group-ID directory", false, 0, true, 0, mine},
                        {"another user's 0600", true, 0600, false, 4321, 4321},
                        {"a link to another user's 0600, replaced as a new file", true, 0600,
                         false, 4321, 4321, true},
                    });
}

// A user who is not root may not keep a file theirs that is not theirs:
// replacing it would give the name to a file of the user. And a writable
// file in a directory the user may not write cannot be replaced whole. In
// both, the old file is left as it was and the line says why.
TEST_F(ReplacedFiles, WhatCannotBeKeptIsLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a program as nobody";
  if (system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  const Args as_nobody = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  struct Case {
    const char* name;
    mode_t dir_mode;  // of the directory, root's
    std::string line;  // after "WRITER: TARGET: "
  };
  const Case cases[] = {
      {"root's file in a directory nobody may write", 0777,
       "is owned by root, and the new file in its place would be yours; it is left as it was"},
      {"a writable file in a directory nobody may not write", 0755,
       "cannot be replaced whole: the directory . is not writable, and the new file is made "
       "there before it takes the old one's place; it is left as it was"},
  };
  for (const Writer& w : Writers()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(w.name + ", " + k.name);
      support::TempDir dir;
      dir.Write("in.pcx", Picture());
      ASSERT_EQ(chmod(dir.File("in.pcx").c_str(), 0644), 0);
      dir.Write(w.target, kOld);
      const std::string target = dir.File(w.target);
      ASSERT_EQ(chmod(target.c_str(), 0666), 0);
      support::SetOldTimes(target);
      ASSERT_EQ(chmod(dir.path().c_str(), k.dir_mode), 0);
      const support::FileState before = support::StateOf(target);
      const support::Outcome r = Run(w, dir.path(), as_nobody);
      EXPECT_NE(r.exit_code, 0);
      const std::string program = w.name.substr(0, w.name.find(' '));
      EXPECT_EQ(r.err, program + ": " + w.target + ": " + k.line + "\n");
      EXPECT_TRUE(support::StateOf(target) == before);
      std::vector<std::string> names = dir.Names();
      EXPECT_EQ(names, (std::vector<std::string>{"in.pcx", w.target})) << "a file left behind";
      ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    }
  }
}

}  // namespace
