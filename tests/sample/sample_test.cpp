// Every picture that picshow-sample makes is one that the show loads: it
// runs to its end with exit code 0 and nothing on standard output, and the
// frame holds the pattern's indices, all of them between 1 and 255.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

class SampleTest : public testing::TestWithParam<const char*> {};

TEST_P(SampleTest, TheShowLoadsIt) {
  support::TempDir dir;
  const support::Outcome made =
      support::Run({PICSHOW_SAMPLE, "--pattern", GetParam(), dir.File("pics.d")}, {}, 30);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  support::ChildOptions in_dir;
  in_dir.directory = dir.path();
  const support::Outcome shown =
      support::Run({PICSHOW_RECORD, "--key-at", "0", "--frame", "frame.bin"}, in_dir, 30);
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.out, "");
  const std::vector<uint8_t> frame = support::ReadBytes(dir.File("frame.bin"));
  ASSERT_EQ(frame.size(), 64000u);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), 0) << "index 0 never cycles";
  EXPECT_GT(std::set<uint8_t>(frame.begin(), frame.end()).size(), 100u) << "a pattern, not a fill";
}

INSTANTIATE_TEST_SUITE_P(Patterns, SampleTest, testing::Values("tunnel", "rings", "plasma"));

}  // namespace
