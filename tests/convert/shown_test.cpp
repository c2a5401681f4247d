// A picture named to picshow-record as users name one to the programs that
// show it: any picture that the converter reads is shown as picshow-convert
// makes it, turned upright by its EXIF orientation, with one line on
// standard error and no file written; a PCX, or a file that is no such
// picture, reaches the program as it is. The pictures come from
// ImageMagick's convert and exiftool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/format.h"
#include "fixture/hostile.h"
#include "fixture/pcx_writer.h"
#include "support/file_state.h"
#include "support/pictures.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

class Shown : public testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }

  void Magick(const Args& args) const {
    Args argv = {"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    support::MakeWithTool(argv, dir_.path());
  }

  // A program run in the test's directory.
  support::Outcome Run(const std::string& program, const Args& args) const {
    Args argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    support::ChildOptions o;
    o.directory = dir_.path();
    return support::Run(argv, o, 120);
  }

  // The frame that picshow-convert's file shows, converted with options.
  Bytes ConvertedFrame(const std::string& picture, const Args& options = {}) const {
    Args args = options;
    args.insert(args.end(), {picture, "converted.pcx"});
    const support::Outcome r = Run(PICSHOW_CONVERT, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const Bytes frame = support::ShownFrame(PICSHOW_RECORD, File("converted.pcx"));
    std::filesystem::remove(File("converted.pcx"));
    return frame;
  }

  // Every file of the directory and its state.
  std::map<std::string, support::FileState> Files() const {
    std::map<std::string, support::FileState> all;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      all[e.path().filename()] = support::StateOf(e.path());
    }
    return all;
  }

  support::TempDir dir_;
};

// The formats that the tests make one picture of each are those that
// every --help names, no more and no fewer.
TEST(Formats, AreThoseThatTheHelpNames) {
  std::string names = decode::FormatNames();
  for (const decode::Format& format : decode::Formats()) {
    const size_t at = names.find(format.name);
    ASSERT_NE(at, std::string::npos) << format.name;
    names.erase(at, std::string(format.name).size());
  }
  // What is left is words about the formats, not more formats.
  for (const char* word : {" (its first frame)", " (named *.tga)", ", ", " and "}) {
    for (size_t at; (at = names.find(word)) != std::string::npos;) names.erase(at, std::strlen(word));
  }
  EXPECT_EQ(names, "");
}

// Each format that the converter reads. Every picture but a PCX is shown
// as picshow-convert makes it, with one line that says so; a PCX, which
// ImageMagick writes at the picture's own 64x48, reaches the program as it
// is, and the line after its refusal offers the conversion. Nothing is
// written beside the picture.
TEST_F(Shown, EachFormatAsTheConverterMakesIt) {
  Magick({"-size", "200x64", "gradient:black-white", "-rotate", "-90", "-resize", "64x48!",
          "gradient.png"});
  for (const decode::Format& format : decode::Formats()) {
    SCOPED_TRACE(format.name);
    const std::string name = std::string("picture.") + format.extension;
    Magick({"gradient.png", name});
    // Run where the picture is, with no dump to write: nothing else comes.
    const auto before = Files();
    const support::Outcome here = Run(PICSHOW_RECORD, {"--key-at", "1", name});
    EXPECT_TRUE(Files() == before) << "a file was written";
    support::Outcome r;
    const Bytes frame = support::ShownFrame(PICSHOW_RECORD, File(name), {}, &r);
    EXPECT_EQ(here.exit_code, r.exit_code);
    if (format.id == decode::FormatId::kPcx) {
      EXPECT_EQ(r.err.rfind("picshow-record: " + File(name) +
                                " is a PCX picture that the show cannot take as it is; ",
                            0),
                0u)
          << r.err;
      continue;
    }
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "picshow-record: " + File(name) + ": 64\u00d748 " + format.name +
                         " shown as a 320\u00d7200 picture\n");
    ASSERT_EQ(frame.size(), 64000u);
    EXPECT_EQ(frame, ConvertedFrame(name));
  }
}

// A PCX, or a file that no decoder recognises, reaches the program as it
// is: the same exit code and the same line as when it is pics.d itself,
// and one line on standard error about the file named when it does not
// load.
TEST_F(Shown, PcxAndUnknownFilesReachTheProgramAsTheyAre) {
  Magick({"-size", "640x480", "gradient:", "large.pcx"});
  std::vector<uint8_t> no_marker = fixture::PicturePcx(
      fixture::PatternPixels(fixture::Pattern::kRings), fixture::GreyPalette());
  no_marker[no_marker.size() - 769] = 0;
  struct Case {
    const char* name;
    Bytes bytes;  // empty: the file is not there
    int code;
  };
  const Case cases[] = {
      {"ok.pcx", fixture::PicturePcx(fixture::PatternPixels(fixture::Pattern::kRings),
                                     fixture::GreyPalette()), 0},
      {"no-marker.pcx", no_marker, 2},
      {"large.pcx", support::ReadBytes(File("large.pcx")), 3},
      {"notes.txt", Bytes(1000, 'a'), 2},
      {"short.txt", {'h', 'e', 'l', 'l', 'o', '\n'}, 100},
      {"missing.png", {}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    support::TempDir as_pics_d;
    if (!k.bytes.empty()) {
      dir_.Write(k.name, k.bytes);
      as_pics_d.Write("pics.d", k.bytes);
    }
    support::ChildOptions o;
    o.directory = as_pics_d.path();
    const support::Outcome own = support::Run({PICSHOW_RECORD, "--key-at", "1"}, o, 120);
    const support::Outcome named = Run(PICSHOW_RECORD, {"--key-at", "1", File(k.name)});
    EXPECT_EQ(own.exit_code, k.code) << own.out;
    EXPECT_EQ(named.exit_code, own.exit_code);
    EXPECT_EQ(named.out, own.out);
    if (k.code == 0) {
      EXPECT_EQ(named.err, "");
    } else {
      EXPECT_EQ(named.err.rfind("picshow-record: " + File(k.name) + " ", 0), 0u) << named.err;
      EXPECT_EQ(std::count(named.err.begin(), named.err.end(), '\n'), 1) << named.err;
    }
  }
}

// Each hostile file of the decode tests, named to picshow-record and to
// picshow: no crash, no hang, little memory (the program's and its decoder
// child's, through wait4). A file of a format that the converter reads,
// other than PCX, ends with 65 and the decoder's one line, and the program
// never reads it; any other reaches the program as it is, with the
// program's own code and line on standard output and one line on standard
// error. picshow needs no display for that: both end before the window.
TEST_F(Shown, HostileFilesAreRefusedOrReachTheProgramInLittleMemory) {
  constexpr long kPeakKib = 160 * 1024;
  std::vector<Args> programs = {{PICSHOW_RECORD, "--key-at", "1"}};
#ifdef PICSHOW_DESKTOP
  programs.push_back({PICSHOW_DESKTOP});
#endif
  for (const fixture::HostileFile& f : fixture::HostileFiles(8)) {
    SCOPED_TRACE(f.name + ": " + f.what);
    dir_.Write(f.name, f.bytes);
    support::TempDir as_pics_d;
    as_pics_d.Write("pics.d", f.bytes);
    support::ChildOptions o;
    o.directory = as_pics_d.path();
    const support::Outcome own = support::Run({PICSHOW_RECORD, "--key-at", "1"}, o, 60);
    ASSERT_NE(own.exit_code, 0) << "the program takes it";
    const decode::Format* format = decode::GuessFormat(f.bytes, f.name);
    const bool refused = format != nullptr && format->id != decode::FormatId::kPcx;
    for (const Args& program : programs) {
      SCOPED_TRACE(program[0]);
      support::ChildOptions quiet;
      quiet.directory = dir_.path();
      quiet.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
      Args argv = program;
      argv.push_back(f.name);
      const support::Outcome r = support::Run(argv, quiet, 60);
      ASSERT_FALSE(r.timed_out);
      EXPECT_EQ(r.signal, 0);
      if (refused) {
        EXPECT_EQ(r.exit_code, 65) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(": " + f.name + ": "), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.exit_code, own.exit_code) << r.err;
        // A run-time error's place is where it is in each program's code.
        if (support::IsRunErrorReport(own.out, own.exit_code)) {
          EXPECT_TRUE(support::IsRunErrorReport(r.out, own.exit_code)) << r.out;
        } else {
          EXPECT_EQ(r.out, own.out);
        }
      }
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_LT(r.max_rss_kb, kPeakKib);
    }
  }
}

// --fill and --map work as they do on picshow-convert. A picture without
// a palette under --map index gets the converter's reason in one line and
// ends with 65, as picshow-convert does.
TEST_F(Shown, FillAndMapAsTheConverterHasThem) {
  Magick({"-size", "128x64", "gradient:red-blue", "-colors", "16", "-type", "Palette",
          "wide.png"});
  for (const Args& options : {Args{}, Args{"--fill"}, Args{"--map", "index"},
                              Args{"--fill", "--map", "brightness"}}) {
    std::string words;
    for (const auto& a : options) words += a + " ";
    SCOPED_TRACE(words);
    support::Outcome r;
    const Bytes frame = support::ShownFrame(PICSHOW_RECORD, File("wide.png"), options, &r);
    ASSERT_EQ(frame.size(), 64000u) << r.err;
    EXPECT_EQ(frame, ConvertedFrame("wide.png", options));
  }
  Magick({"-size", "64x48", "gradient:", "photo.jpg"});
  const support::Outcome r = Run(PICSHOW_RECORD, {"--key-at", "1", "--map", "index", "photo.jpg"});
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "picshow-record: photo.jpg: has no palette, so --map index has no indices to keep\n");
}

// A photo with more detail than the loader's 64000 bytes take: the
// converter's note on the reduced detail ends the same one line.
TEST_F(Shown, ReducedDetailIsNotedOnTheSameLine) {
  Magick({"-seed", "7", "-size", "640x480", "plasma:fractal", "-attenuate", "4", "+noise",
          "Gaussian", "-quality", "92", "noisy.jpg"});
  const support::Outcome r = Run(PICSHOW_RECORD, {"--key-at", "1", "noisy.jpg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err.rfind("picshow-record: noisy.jpg: 640\u00d7480 JPEG shown as a 320\u00d7200 "
                        "picture; detail reduced to fit the show's 64000 bytes",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// The animation of a photo is the animation of the file that
// picshow-convert makes of it, byte for byte.
TEST_F(Shown, AnimationOfAPhotoIsThatOfItsConvertedFile) {
  Magick({"-seed", "5", "-size", "400x300", "plasma:fractal", "photo.jpg"});
  ASSERT_EQ(Run(PICSHOW_CONVERT, {"photo.jpg", "photo.pcx"}).exit_code, 0);
  const support::Outcome a = Run(PICSHOW_RECORD, {"--video", "a.webp", "photo.jpg"});
  const support::Outcome b = Run(PICSHOW_RECORD, {"--video", "b.webp", "photo.pcx"});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  const Bytes video = support::ReadBytes(File("a.webp"));
  EXPECT_GT(video.size(), 1000u);
  EXPECT_EQ(video, support::ReadBytes(File("b.webp")));
}

// A photo-like 4000x3000 JPEG, with detail at every scale down to the
// show's pixels, is too much for ImageMagick's plain grey remap (the show
// refuses that file with 3), and shown by the README's ways: picshow-record
// FILE at once, and picshow-convert's file.
TEST_F(Shown, TheReadmeWaysShowABigNoisyPhoto) {
  support::MakeNoisyPhoto(dir_.path(), "photo.jpg");
  Magick({"-size", "1x255", "gradient:black-white", "ramp.png"});
  Magick({"photo.jpg", "-resize", "320x200!", "-colorspace", "Gray", "-colorspace", "sRGB",
          "+dither", "-remap", "ramp.png", "PCX:remapped.pcx"});
  support::Outcome remapped;
  support::ShownFrame(PICSHOW_RECORD, File("remapped.pcx"), {}, &remapped);
  ASSERT_EQ(remapped.exit_code, 3) << "the photo is not noisy enough to show the fault";

  support::Outcome r;
  const Bytes frame = support::ShownFrame(PICSHOW_RECORD, File("photo.jpg"), {}, &r);
  ASSERT_EQ(frame.size(), 64000u) << r.out << r.err;
  EXPECT_EQ(r.err.rfind("picshow-record: " + File("photo.jpg") +
                            ": 4000\u00d73000 JPEG shown as a 320\u00d7200 picture",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), 0);
  EXPECT_EQ(ConvertedFrame("photo.jpg"), frame);
}

class Orientation : public Shown, public testing::WithParamInterface<support::Turn> {};

// picshow-convert and picshow-record show the stored picture upright, as
// the same picture stored upright.
TEST_P(Orientation, ShownUprightAsThePictureStoredUpright) {
  const support::Turn& t = GetParam();
  support::MakeTurnedPictures(dir_.path(), t);
  const std::string ext = t.extension;

  const Bytes want = support::ShownFrame(PICSHOW_RECORD, File("upright." + ext));
  ASSERT_EQ(want.size(), 64000u);
  EXPECT_EQ(ConvertedFrame("stored." + ext), want) << "picshow-convert";
  support::Outcome r;
  EXPECT_EQ(support::ShownFrame(PICSHOW_RECORD, File("stored." + ext), {}, &r), want)
      << "picshow-record";
  const char* size = t.Read() >= 5 ? "48\u00d764 " : "64\u00d748 ";
  EXPECT_NE(r.err.find(std::string(size)), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" shown upright ") != std::string::npos, t.Read() != 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Turns, Orientation, testing::ValuesIn(support::Turns()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
