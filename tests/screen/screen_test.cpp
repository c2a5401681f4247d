// What a VGA monitor shows of mode 13h, in 8-bit channels.
#include <gtest/gtest.h>

#include "screen/screen.h"

namespace screen {
namespace {

TEST(Screen, LevelsScaleToEightBitsRounded) {
  EXPECT_EQ(Level8(0), 0);
  EXPECT_EQ(Level8(1), 4);    // 4.05
  EXPECT_EQ(Level8(31), 125);  // 125.48
  EXPECT_EQ(Level8(32), 130);  // 129.52
  EXPECT_EQ(Level8(63), 255);
}

}  // namespace
}  // namespace screen
