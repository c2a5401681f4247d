// The newest screen between the program's thread and the presenting one:
// whatever went by since the presenter last took one, it takes the frame
// and the DAC of the last retrace put, though the frame is copied only
// when its version is another.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/handshake.h"

namespace {

// A frame of one value throughout, under a version of its own.
screen::Snapshot Screen(uint8_t pixel, uint8_t level) {
  std::vector<uint8_t> memory(screen::kFrameBytes, pixel);
  screen::Dac dac;
  dac.fill(level);
  screen::Snapshot s;
  s.TakeFrame(memory.data());
  s.TakeDac(dac.data());
  return s;
}

TEST(Handshake, TheNewestScreenIsTheLastPutWhateverWentBetween) {
  // The seam keeps one snapshot and moves its DAC at every retrace, and
  // its frame (a new version) now and then.
  screen::Snapshot seam = Screen(1, 10);
  frontend::Handshake handshake;
  EXPECT_EQ(handshake.TakeNewest(false), nullptr) << "nothing put yet";
  struct Step {
    int new_frame;  // 0: the frame stands, else its pixel value
    int puts;       // retraces put before the presenter takes one (0: none taken)
  };
  // Puts of one and of several between takes, so that both of the
  // handshake's screens hold each frame in turn, and a frame that changes
  // at a retrace that the presenter never takes.
  const Step steps[] = {{0, 1}, {0, 1}, {2, 1}, {0, 1}, {0, 2}, {3, 1}, {0, 3},
                        {4, 0}, {0, 1}, {5, 2}, {0, 1}, {0, 1}, {6, 1}, {0, 1}};
  int64_t n = 0;
  uint8_t level = 10;
  for (const Step& step : steps) {
    if (step.new_frame != 0) {
      const screen::Dac dac = seam.dac;
      seam = Screen(static_cast<uint8_t>(step.new_frame), 0);
      seam.dac = dac;
    }
    for (int k = 0; k < (step.puts == 0 ? 1 : step.puts); ++k) {
      seam.dac.fill(++level);
      handshake.PutScreen(seam, ++n);
    }
    if (step.puts == 0) continue;
    SCOPED_TRACE(n);
    const frontend::Screen* shown = handshake.TakeNewest(false);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->retrace, n);
    EXPECT_EQ(shown->snapshot.frame, seam.frame);
    EXPECT_EQ(shown->snapshot.frame_version, seam.frame_version);
    EXPECT_EQ(shown->snapshot.dac, seam.dac);
    EXPECT_EQ(handshake.TakeNewest(false), nullptr) << "nothing newer";
    EXPECT_EQ(handshake.TakeNewest(true), shown) << "a redraw shows it again";
  }
}

}  // namespace
