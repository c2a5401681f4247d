// A decoder's faults stay in its child: whatever a decoding library does,
// DecodeContained gives the picture or one FileError with 65, in time, and
// nothing of the child reaches standard error. The decoders here misbehave
// on purpose, as a library might on a hostile file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decode/contain.h"
#include "decode/decoders.h"
#include "decode/misbehaving.h"
#include "support/temp_dir.h"

namespace {

using decode::Decoded;

using misbehaving::Hoard;
using misbehaving::kAddressSanitizer;
using misbehaving::Loop;
using misbehaving::Sleep;

Decoded Crash(const uint8_t*, size_t) {
  raise(SIGSEGV);
  return {};
}

// libpng's way with a file cut inside a chunk, under another reader:
// warning after warning on standard error, then a refusal.
Decoded Flood(const uint8_t*, size_t) {
  for (int i = 0; i < 200000; ++i) std::fprintf(stderr, "libpng warning: cHRM: CRC error\n");
  decode::Refuse("not a readable PNG: read error");
}

Decoded Picture(const uint8_t* data, size_t size) {
  Decoded d;
  d.width = 3, d.height = 2, d.picture_width = 30, d.picture_height = 20;
  d.rgba.assign(24, 0);
  for (size_t i = 0; i < size && i < 24; ++i) d.rgba[i] = data[i];
  d.indexed = true;
  d.indices = {1, 2, 3, 4, 5, 6};
  d.palette.assign(768, 9);
  d.orientation = 6;
  return d;
}

// A picture whose EXIF orientation is none of the eight, as only a child
// gone wrong answers.
Decoded NoOrientation(const uint8_t* data, size_t size) {
  Decoded d = Picture(data, size);
  d.orientation = 9;
  return d;
}

// What the test process's standard error receives while it runs f.
template <typename F>
std::string StandardErrorOf(F&& f) {
  support::TempDir dir;
  const std::string path = dir.File("stderr");
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, STDERR_FILENO);
  close(file);
  f();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  const std::vector<uint8_t> bytes = support::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

struct Case {
  const char* name;
  decode::Decoder decoder;
  int cpu_seconds, wall_seconds;
  const char* reason;
};

TEST(Contain, EveryFaultOfADecoderBecomesOneRefusal) {
  // Each limit is met by a decoder that can never finish: the endless loop
  // works until its one second of processor time is spent, however long the
  // clock takes to give it that second on a loaded machine; the sleeper
  // uses no processor time and meets the limit of the clock. Every other
  // decoder ends on its own within moments, and its limits are far off, so
  // that no busy machine turns its own end into a time-out.
  const Case cases[] = {
      // AddressSanitizer takes the child's SIGSEGV itself, reports it and
      // exits: the parent then sees a failed decoder, not a crashed one.
      {"crash", Crash, 30, 60,
       kAddressSanitizer ? "the PNG decoder failed on it" : "the PNG decoder crashed on it (signal 11"},
      {"endless loop", Loop, 1, 60, "the PNG decoder took too long over it (over 1 s)"},
      {"sleep", Sleep, 30, 3, "the PNG decoder took too long over it (over 3 s)"},
      {"all memory", Hoard, 30, 60,
       "the PNG decoder needs more than its 256 MiB of memory for it"},
      {"flood", Flood, 30, 60, "not a readable PNG: read error"},
      {"no orientation", NoOrientation, 30, 60,
       "the PNG decoder gave a picture that makes no sense"},
  };
  decode::Input input;
  input.bytes.assign(100, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.decoder == Hoard && kAddressSanitizer) continue;  // no address-space limit there
    decode::Limits limits;
    limits.bytes = int64_t{256} << 20;
    limits.cpu_seconds = c.cpu_seconds;
    limits.wall_seconds = c.wall_seconds;
    std::string reason;
    int code = 0;
    const std::string err = StandardErrorOf([&] {
      try {
        decode::DecodeContained("PNG", c.decoder, input, "x.png", limits);
      } catch (const decode::FileError& e) {
        code = e.exit_code;
        reason = e.reason;
        EXPECT_EQ(e.file, "x.png");
      }
    });
    EXPECT_EQ(code, 65);
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    EXPECT_EQ(err, "");
  }
}

TEST(Contain, APictureComesBackWhole) {
  decode::Input input;
  for (int i = 0; i < 24; ++i) input.bytes.push_back(static_cast<uint8_t>(i * 10));
  const Decoded d = decode::DecodeContained("PNG", Picture, input, "x.png");
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.picture_width, 30);
  EXPECT_EQ(d.picture_height, 20);
  EXPECT_EQ(d.rgba, input.bytes);
  EXPECT_TRUE(d.indexed);
  EXPECT_EQ(d.indices, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(d.palette, std::vector<uint8_t>(768, 9));
  EXPECT_EQ(d.orientation, 6);
}

// The caller's finish runs in the child, on the decoded picture: one
// channel in place of the RGBA comes back as that channel, with the rest.
// What it does to this process's memory stays in the child's copy.
bool finished_here = false;

TEST(Contain, AFinishedPictureComesBackAsItsOneChannel) {
  decode::Input input;
  for (int i = 0; i < 24; ++i) input.bytes.push_back(static_cast<uint8_t>(i * 10));
  const Decoded d = decode::DecodeContained(
      "PNG", Picture, input, "x.png", {}, [](Decoded& picture) {
        finished_here = true;
        for (size_t i = 1; i < picture.rgba.size(); i += 4) {
          picture.channel.push_back(picture.rgba[i]);  // each pixel's green
        }
        picture.rgba = {};
      });
  EXPECT_FALSE(finished_here);
  EXPECT_TRUE(d.rgba.empty());
  EXPECT_EQ(d.channel, (std::vector<uint8_t>{10, 50, 90, 130, 170, 210}));
  EXPECT_EQ(d.indices, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(d.palette, std::vector<uint8_t>(768, 9));
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.orientation, 6);
}

}  // namespace
