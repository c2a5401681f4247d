// The seam between the simulated PC and a front-end, on a whole show in
// virtual time: what the front-end is told, in which order, and how the
// run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "frontend/seam.h"
#include "pc/pc.h"
#include "sim/machine.h"

namespace {

// A front-end that notes everything, and types a key at one retrace.
class Notes : public frontend::Viewer {
 public:
  explicit Notes(sim::Machine& m, int64_t key_at) : m_(m), key_at_(key_at) {}

  void Mode13h(bool on) override { events.push_back(on ? "on" : "off"); }
  void Retrace(const screen::Snapshot& shown, int64_t n) override {
    ++retraces;
    last_n = n;
    last_dac = shown.dac;
    if (retraces == 1) first_frame = shown.frame;
    if (n == key_at_) m_.console().Type(' ');
  }
  void Ended(const frontend::End& end) override {
    events.push_back("ended " + std::to_string(end.code) + (end.load_failed ? " load" : "") +
                     (end.faulted ? " fault" : ""));
  }
  void Output(const char* text, size_t length) override { output.append(text, length); }

  std::vector<std::string> events;
  int retraces = 0;
  int64_t last_n = 0;
  screen::Frame first_frame{};
  screen::Dac last_dac{};
  std::string output;

 private:
  sim::Machine& m_;
  int64_t key_at_;
};

std::vector<uint8_t> Picture() {
  return fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                             fixture::GreyPalette());
}

TEST(Seam, TellsTheModesEachRetraceAndTheEndOfAShow) {
  sim::Machine m;
  m.files().Hold("pics.d", Picture());
  Notes notes(m, 100);
  frontend::Seam seam(m, notes, "test");
  const frontend::End end = seam.Run();
  EXPECT_EQ(end.code, 0);
  EXPECT_FALSE(end.load_failed);
  EXPECT_EQ(notes.events, (std::vector<std::string>{"on", "off", "ended 0"}));
  // Up to the key at retrace 100, then the fade-out's 64.
  EXPECT_GE(notes.retraces, 100 + 64);
  const std::vector<uint8_t> pixels = fixture::PatternPixels(fixture::Pattern::kRings);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), notes.first_frame.begin()));
  EXPECT_EQ(notes.last_dac, screen::Dac{}) << "the fade-out ends black";
  EXPECT_EQ(notes.output, "");
}

TEST(Seam, AnEndBeforeTheShowIsALoadFailureOnlyAfterItsLine) {
  struct Case {
    const char* name;
    bool present;
    std::vector<uint8_t> bytes;
    int code;
    bool load_failed;
  };
  const Case cases[] = {
      {"NoFile", false, {}, 1, true},
      {"NotAPicture", true, std::vector<uint8_t>(200, 'x'), 2, true},
      // Too short for its header: the read's run-time error 100, whose
      // code is no load result.
      {"ShortRead", true, {'n', 'o', 't'}, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Machine m;
    if (c.present) m.files().Hold("pics.d", c.bytes);
    Notes notes(m, 1);
    frontend::Seam seam(m, notes, "test");
    const frontend::End end = seam.Run();
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.load_failed, c.load_failed);
    EXPECT_FALSE(end.faulted);
    ASSERT_EQ(notes.events.size(), 1u) << "no mode set, one end";
    EXPECT_EQ(notes.output.rfind("picshow: pics.d: ", 0) == 0, c.load_failed) << notes.output;
  }
}

// A viewer that asks for the stop at retrace 10.
class Stopper : public Notes {
 public:
  using Notes::Notes;
  frontend::Seam* seam = nullptr;
  void Retrace(const screen::Snapshot& shown, int64_t n) override {
    Notes::Retrace(shown, n);
    if (n == 10) seam->Stop(0);
  }
};

TEST(Seam, StopEndsTheShowAtTheNextRetraceWithItsCode) {
  sim::Machine m;
  m.files().Hold("pics.d", Picture());
  Stopper notes(m, -1);
  frontend::Seam seam(m, notes, "test");
  notes.seam = &seam;
  const frontend::End end = seam.Run();
  EXPECT_EQ(end.code, 0);
  EXPECT_FALSE(end.load_failed);
  EXPECT_EQ(notes.retraces, 10) << "no retrace after the stop";
  EXPECT_EQ(notes.events, (std::vector<std::string>{"on", "ended 0"}));
}

TEST(Seam, AMisuseOfTheSimulatedPcEndsAsAFaultOnce) {
  sim::Machine m;
  m.files().Hold("pics.d", Picture());
  struct Misuser : Notes {
    using Notes::Notes;
    void Retrace(const screen::Snapshot& s, int64_t n) override {
      Notes::Retrace(s, n);
      if (n == 3) throw sim::Fault{"a misuse"};
    }
  };
  Misuser notes(m, -1);
  frontend::Seam seam(m, notes, "test");
  testing::internal::CaptureStderr();
  const frontend::End end = seam.Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(end.code, 70);
  EXPECT_TRUE(end.faulted);
  EXPECT_EQ(notes.events, (std::vector<std::string>{"on", "ended 70 fault"}));
  EXPECT_EQ(err, "test: simulated PC: a misuse\n");
}

// The frame is taken again only after a store into it: over the show it
// keeps the version of the picture drawn after the mode set, while the DAC
// moves at every retrace, and a store between two retraces is in the
// snapshot of the second under a new version.
TEST(Seam, TheFrameKeepsItsVersionUntilSomethingIsStoredIntoIt) {
  struct Versions : Notes {
    using Notes::Notes;
    frontend::Seam* seam = nullptr;
    uint64_t at_mode_set = 0;
    std::vector<uint64_t> version;  // at retrace n, from 1
    std::vector<uint8_t> pixel;     // frame byte 1000 at retrace n
    void Mode13h(bool on) override {
      Notes::Mode13h(on);
      if (on) at_mode_set = seam->SnapshotNow().frame_version;
    }
    void Retrace(const screen::Snapshot& shown, int64_t n) override {
      Notes::Retrace(shown, n);
      version.push_back(shown.frame_version);
      pixel.push_back(shown.frame[1000]);
      // On the program's thread, as the program would.
      if (n == 20) pc::WriteByte(pc::VideoFrame(), 1000, 0xA5);
    }
  };
  sim::Machine m;
  m.files().Hold("pics.d", Picture());
  Versions notes(m, 60);
  frontend::Seam seam(m, notes, "test");
  notes.seam = &seam;
  ASSERT_EQ(seam.Run().code, 0);
  ASSERT_GE(notes.version.size(), 60u);
  const uint8_t drawn = fixture::PatternPixels(fixture::Pattern::kRings)[1000];
  ASSERT_NE(drawn, 0xA5);
  EXPECT_NE(notes.at_mode_set, 0u);
  EXPECT_NE(notes.version[0], notes.at_mode_set) << "the picture is drawn after the mode set";
  for (size_t k = 0; k < notes.version.size(); ++k) {
    const int64_t n = static_cast<int64_t>(k) + 1;
    SCOPED_TRACE(n);
    EXPECT_EQ(notes.version[k], n <= 20 ? notes.version[0] : notes.version[20]);
    EXPECT_EQ(notes.pixel[k], n <= 20 ? drawn : 0xA5);
  }
  EXPECT_NE(notes.version[20], notes.version[0]);
}

}  // namespace
