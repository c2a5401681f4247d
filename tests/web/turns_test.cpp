// A picked picture stands on the page as the host programs stand it: every
// picture of the turns' table (support::Turns: all eight orientations, EXIF
// after other segments, in a PNG's eXIf before and after the picture data,
// in a WebP, and nonsense values), picked in the page in headless Chromium,
// shows exactly the frame that picshow-record shows for the same file. The
// pictures and picshow-record's frames are made here; web_test.py's Turns
// drives the page.
#include <gtest/gtest.h>

#include <string>

#include "support/child.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace {

TEST(PageTurns, EachPictureShowsTheRecordersFrame) {
  support::TempDir dir;
  std::string list;
  for (const support::Turn& t : support::Turns()) {
    SCOPED_TRACE(t.name);
    const std::string stored = std::string(t.name) + "." + t.extension;
    support::TempDir made;
    support::MakeTurnedPictures(made.path(), t);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    dir.Write(stored, support::ReadBytes(made.File(std::string("stored.") + t.extension)));
    const std::vector<uint8_t> frame = support::ShownFrame(PICSHOW_RECORD, dir.File(stored));
    ASSERT_EQ(frame.size(), 64000u) << "picshow-record shows no frame for it";
    dir.Write(std::string(t.name) + ".frame", frame);
    list += std::string(t.name) + " " + stored + "\n";
  }
  dir.Write("turns.txt", std::vector<uint8_t>(list.begin(), list.end()));

  support::ChildOptions o;
  o.set_env = {"PICSHOW_TURNS=" + dir.path()};
  const support::Outcome r =
      support::Run({PICSHOW_PYTHON, "-B", PICSHOW_WEB_TEST, PICSHOW_WEB_DIR, "-v", "Turns"}, o, 540);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("Ran 1 test"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
}

}  // namespace
