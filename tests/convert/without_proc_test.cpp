// picshow-convert where /proc is gone (a chroot, a small container): the
// names of descriptors then lead nowhere, so that the guard against them
// cannot tell them from other links that lead nowhere. It refuses those,
// with one line, and leaves them as they are; other outputs are written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/converter.h"
#include "fixture/hostile.h"
#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/without_proc.h"

namespace {

class OutputWithoutProc : public support::Converter,
                    public testing::WithParamInterface<support::ProcGoneCase> {
 protected:
  void SetUp() override {
    std::string why;
    if (!support::CanGoWithoutProc(GetParam().how, why)) GTEST_SKIP() << why;
    ASSERT_TRUE(fixture::WriteFile(File("grey.png"),
                                   fixture::GreyPng(64, 48, std::vector<uint8_t>(64 * 48, 90))));
  }

  // sh's script in the test's directory where /proc is gone, "$@" the
  // converter.
  support::Outcome Run(const std::string& script) const {
    support::ChildOptions o;
    o.directory = dir_.path();
    return support::Run(support::WithoutProc(GetParam().how, script, {PICSHOW_CONVERT}), o, 120);
  }
};

constexpr char kRefused[] =
    "cannot be checked: it is a link that leads nowhere, and without /proc mounted that may "
    "be the name of an open descriptor, as /dev/stdout is\n";

// A link to the converter's own standard output, and /dev/stdout itself
// (on a private /dev: as root the rename would replace the node's link).
TEST_P(OutputWithoutProc, ANameOfADescriptorIsRefusedAndLeftAlone) {
  ASSERT_EQ(symlink("/proc/self/fd/1", File("out.d").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(lstat(File("out.d").c_str(), &before), 0);
  const support::Outcome link = Run("exec \"$@\" grey.png out.d");
  EXPECT_EQ(link.exit_code, 73);
  EXPECT_EQ(link.err, std::string("picshow-convert: out.d: ") + kRefused);
  EXPECT_EQ(link.out, "");
  struct stat after {};
  ASSERT_EQ(lstat(File("out.d").c_str(), &after), 0);
  EXPECT_TRUE(S_ISLNK(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"grey.png", "out.d"}));

  const support::Outcome stdout_itself = Run(
      "mount -t tmpfs picshow-dev /dev && ln -s /proc/self/fd/1 /dev/stdout &&"
      " mknod /dev/null c 1 3 || { echo 'no private /dev here' >&2; exit 99; };"
      " \"$@\" grey.png /dev/stdout; code=$?;"
      " test -L /dev/stdout || echo '/dev/stdout was replaced';"
      " exit $code");
  if (stdout_itself.exit_code == 99) GTEST_SKIP() << stdout_itself.err;
  EXPECT_EQ(stdout_itself.exit_code, 73);
  EXPECT_EQ(stdout_itself.err, std::string("picshow-convert: /dev/stdout: ") + kRefused);
  EXPECT_EQ(stdout_itself.out, "");
}

// What needs no /proc to check is written as anywhere else: a new file, and
// an old file through a link to it.
TEST_P(OutputWithoutProc, OtherOutputsAreWritten) {
  ASSERT_TRUE(fixture::WriteFile(File("old.d"), {1, 2, 3}));
  ASSERT_EQ(symlink("old.d", File("link.d").c_str()), 0);
  for (const char* out : {"new.d", "link.d"}) {
    SCOPED_TRACE(out);
    const support::Outcome r = Run(std::string("exec \"$@\" grey.png ") + out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(ShownFrame(File(out)).size(), 64000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Proc, OutputWithoutProc, testing::ValuesIn(support::kProcGoneCases),
                         [](const testing::TestParamInfo<support::ProcGoneCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
