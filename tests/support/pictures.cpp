/*
 * Makes test pictures by running command-line image tools, then edits the bytes of some of them
 * where a tool's own layout is not the one a test needs. MakeTurnedPictures draws one picture of
 * blocks, has it converted twice, tags one copy and, last, may move that copy's EXIF, which has to
 * be in the file by then. ShownFrame goes the other way: it runs the recorder on a picture and
 * hands back the frame it dumped. Failures of the tools and of the edits are reported through
 * gtest's fatal assertions, which leave just the function they stand in.
 */
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "support/temp_dir.h"

namespace support {

void MakeWithTool(const std::vector<std::string>& argv, const std::string& directory) {
  ChildOptions o;
  o.directory = directory;
  const Outcome r = Run(argv, o, 120);
  ASSERT_EQ(r.exit_code, 0) << argv[0] << ": " << r.out << r.err;
}

std::vector<uint8_t> Ppm(int width, int height, const std::vector<uint8_t>& rgb) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  // For 64x48 the header is 13 bytes and rgb must supply 64 * 48 * 3 = 9216 more; the length of
  // rgb is not checked here.
  std::vector<uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), rgb.begin(), rgb.end());
  return file;
}

std::vector<uint8_t> ShownFrame(const std::string& record_path, const std::string& picture,
                                const std::vector<std::string>& options, Outcome* outcome) {
  TempDir elsewhere;  // no pics.d there: only the picture named can load
  ChildOptions o;
  o.directory = elsewhere.path();
  // frame.bin is a relative name, so it lands in the child's working directory, which is where it
  // is read below. A relative picture would be looked up there too.
  std::vector<std::string> argv = {record_path, "--key-at", "1", "--frame", "frame.bin"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(picture);
  const Outcome r = Run(argv, o, 120);
  // Handed over before the exit code is tested, so the caller can also look into a run that
  // failed.
  if (outcome != nullptr) *outcome = r;
  if (r.exit_code != 0) return {};
  return ReadBytes(elsewhere.File("frame.bin"));
}

void MakeNoisyPhoto(const std::string& directory, const std::string& name) {
  // The fixed seed makes the random plasma and grain repeatable. The grain is added at 800x600 and
  // then enlarged five times with the picture, so it spans several pixels instead of one.
  MakeWithTool({"convert", "-seed", "11", "-size", "800x600", "plasma:fractal", "-attenuate", "1",
                "+noise", "Gaussian", "-resize", "4000x3000", "-quality", "90", name},
               directory);
}

const std::vector<Turn>& Turns() {
  // The stored operation undoes what the tag asks of a viewer: tag 6 asks for a quarter turn
  // clockwise, so the file is stored turned by -90. The mirrorings and the half turn undo
  // themselves. Tags 0, 9 and 65535 have no operation, so stored and upright show the same
  // picture.
  static const std::vector<Turn> turns = {
      {"jpg1", "jpg", 1, {}},
      {"jpg2", "jpg", 2, {"-flop"}},
      {"jpg3", "jpg", 3, {"-rotate", "180"}},
      {"jpg4", "jpg", 4, {"-flip"}},
      {"jpg5", "jpg", 5, {"-transpose"}},
      {"jpg6", "jpg", 6, {"-rotate", "-90"}},
      {"jpg7", "jpg", 7, {"-transverse"}},
      {"jpg8", "jpg", 8, {"-rotate", "90"}},
      {"jpg3AfterOtherSegments", "jpg", 3, {"-rotate", "180"}, true},
      {"jpg6AfterOtherSegments", "jpg", 6, {"-rotate", "-90"}, true},
      {"jpg0", "jpg", 0, {}},
      {"jpg9", "jpg", 9, {}},
      {"jpg65535AfterOtherSegments", "jpg", 65535, {}, true},
      {"png2", "png", 2, {"-flop"}},
      {"png6", "png", 6, {"-rotate", "-90"}},
      {"png8AfterThePictureData", "png", 8, {"-rotate", "90"}, true},
      {"png9", "png", 9, {}},
      {"webp6", "webp", 6, {"-rotate", "-90"}},
      {"webp8", "webp", 8, {"-rotate", "90"}},
      {"webp0", "webp", 0, {}},
  };
  return turns;
}

namespace {

void Rewrite(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers what it is given, so a failed write may show only once it is flushed.
  ASSERT_TRUE(out.flush()) << file;
}

// file with its APP1 segment of EXIF moved to just before its frame header
// (SOF), after its DQT segments, and a COM segment in its place; the test
// fails unless a DQT segment then comes before the EXIF.
void MoveExifLate(const std::string& file) {
  std::vector<uint8_t> d = ReadBytes(file);
  struct Segment {
    size_t at, size;
    uint8_t marker;
  };
  std::vector<Segment> segments;
  size_t at = 2;
  // Starts behind the two-byte SOI and stops at SOS (0xDA), since the coded picture data after it
  // is not a chain of segments with lengths.
  while (at + 4 <= d.size() && d[at] == 0xFF && d[at + 1] != 0xDA) {
    // The big-endian length counts its own two bytes but not the two of the marker: 00 11 is 17,
    // so the segment takes 19 bytes.
    const size_t size = 2 + (size_t{d[at + 2]} << 8 | d[at + 3]);
    segments.push_back({at, size, d[at + 1]});
    at += size;
  }
  // Other data, such as XMP, also comes in APP1 segments, so the marker alone does not identify
  // the EXIF.
  auto exif = std::find_if(segments.begin(), segments.end(), [&d](const Segment& s) {
    return s.marker == 0xE1 && s.size >= 10 && std::memcmp(&d[s.at + 4], "Exif", 4) == 0;
  });
  auto frame = std::find_if(segments.begin(), segments.end(), [](const Segment& s) {
    return s.marker >= 0xC0 && s.marker <= 0xC2;
  });
  ASSERT_TRUE(exif != segments.end() && frame != segments.end() && exif < frame) << file;
  ASSERT_TRUE(std::any_of(exif + 1, frame, [](const Segment& s) { return s.marker == 0xDB; }))
      << file << ": no DQT segment to put the EXIF after";
  // The length 0x11 is 17: two bytes for itself and 15 of text. The array's closing NUL is not
  // part of the segment and is left out when it is copied.
  static const char kComment[] = "\xff\xfe\0\x11made for a test";
  const std::vector<uint8_t> app1(d.begin() + exif->at, d.begin() + exif->at + exif->size);
  std::vector<uint8_t> moved(d.begin(), d.begin() + exif->at);
  moved.insert(moved.end(), kComment, kComment + sizeof kComment - 1);
  moved.insert(moved.end(), d.begin() + exif->at + exif->size, d.begin() + frame->at);
  moved.insert(moved.end(), app1.begin(), app1.end());
  moved.insert(moved.end(), d.begin() + frame->at, d.end());
  Rewrite(file, moved);
}

// file with its eXIf chunk moved from before the picture data to just
// before IEND, as some writers put it.
void MoveExifChunkLate(const std::string& file) {
  std::vector<uint8_t> d = ReadBytes(file);
  // Chunks begin after the 8-byte signature, so 0 can stand for "not found".
  size_t at = 8, exif = 0, exif_size = 0, end = 0;
  while (at + 12 <= d.size()) {
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC; the length counts the
    // data alone, so an empty IEND takes 12 bytes.
    const size_t size = 12 + (size_t{d[at]} << 24 | size_t{d[at + 1]} << 16 |
                              size_t{d[at + 2]} << 8 | d[at + 3]);
    if (std::memcmp(&d[at + 4], "eXIf", 4) == 0) exif = at, exif_size = size;
    if (std::memcmp(&d[at + 4], "IEND", 4) == 0) end = at;
    at += size;
  }
  ASSERT_TRUE(exif != 0 && end > exif) << file;
  // The chunk moves whole, and its CRC covers nothing but its own type and data, so it stays valid
  // in the new place.
  std::vector<uint8_t> moved(d.begin(), d.begin() + exif);
  moved.insert(moved.end(), d.begin() + exif + exif_size, d.begin() + end);
  moved.insert(moved.end(), d.begin() + exif, d.begin() + exif + exif_size);
  moved.insert(moved.end(), d.begin() + end, d.end());
  Rewrite(file, moved);
}

}  // namespace

void MakeTurnedPictures(const std::string& directory, const Turn& turn) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int k = y / 16 * 4 + x / 16;
      // 7 and 12 share no factor, so 7 * k % 12 takes each value from 0 to 11 once. Blocks 0, 1
      // and 2 get levels 20, 146 and 56; the highest is 20 + 18 * 11 = 218, which fits a byte.
      const auto level = static_cast<uint8_t>(20 + 18 * (7 * k % 12));
      rgb.insert(rgb.end(), {level, level, static_cast<uint8_t>(level / 2)});
    }
  }
  TempDir work;
  work.Write("blocks.ppm", Ppm(64, 48, rgb));
  const std::string ext = turn.extension;
  const std::vector<std::string> keep =
      ext == "jpg"    ? std::vector<std::string>{"-quality", "100", "-sampling-factor", "1x1"}
      : ext == "webp" ? std::vector<std::string>{"-define", "webp:lossless=true"}
                      : std::vector<std::string>{};
  // Both files are made from the PPM, not one from the other, so neither goes through a second
  // lossy compression.
  for (const bool stored : {false, true}) {
    std::vector<std::string> argv = {"convert", work.File("blocks.ppm")};
    if (stored) argv.insert(argv.end(), turn.stored.begin(), turn.stored.end());
    argv.insert(argv.end(), keep.begin(), keep.end());
    argv.push_back((stored ? "stored." : "upright.") + ext);
    MakeWithTool(argv, directory);
  }
  // -n makes exiftool take the orientation as a number rather than as a description, and
  // -overwrite_original keeps it from leaving a backup copy in the directory.
  MakeWithTool({"exiftool", "-q", "-n", "-overwrite_original",
                "-Orientation=" + std::to_string(turn.orientation), "stored." + ext},
               directory);
  if (turn.exif_late && ext == "jpg") MoveExifLate(directory + "/stored." + ext);
  if (turn.exif_late && ext == "png") MoveExifChunkLate(directory + "/stored." + ext);
}

}  // namespace support
