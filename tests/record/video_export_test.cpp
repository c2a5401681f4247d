// picshow-record --video: each animation decoded by its own library's
// decoder (libwebp's animation decoder, giflib) and compared, frame by
// frame, with the picture under the DAC records of the same run; the frame
// times against the VGA's clock; the names it refuses.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <webp/demux.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/reference.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kDacBytes = 768;
constexpr double kVgaHz = 70.086;
// A full turn of the colours, in retraces: record 64 + 255 = 319 shows the gradient of record 64
// again.
constexpr int kTurn = 255;
// Records of a show before the colours cycle: black, then 64 fade steps, the
// last of which is the gradient itself.
constexpr size_t kGradientRecord = 64;

Bytes Pixels() { return fixture::PatternPixels(fixture::Pattern::kTunnel); }

// A decoded animation: every frame as the whole canvas, 0xAARRGGBB.
struct Animation {
  int width = 0;
  int height = 0;
  int loops = -1;  // 0 forever; GIF without a loop extension: 1
  std::vector<std::vector<uint32_t>> frames;
  std::vector<int> end_ms;    // WebP: when each frame ends
  std::vector<int> delay_cs;  // GIF: how long each frame lasts
};

Animation DecodeWebp(const std::string& path) {
  Animation a;
  const Bytes bytes = support::ReadBytes(path);
  // WebPData only points into bytes, so bytes has to live until the decoder is deleted.
  WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;  // little-endian 0xAARRGGBB words
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) {
    ADD_FAILURE() << path << " is not a WebP animation";
    return a;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  a.width = static_cast<int>(info.canvas_width);
  a.height = static_cast<int>(info.canvas_height);
  a.loops = static_cast<int>(info.loop_count);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
      ADD_FAILURE() << "frame " << a.frames.size() << " of " << path << " does not decode";
      break;
    }
    // The canvas belongs to the decoder and is drawn over by the next call, so each frame is
    // copied out. The timestamp is the moment when this frame ends, in milliseconds from the
    // start.
    std::vector<uint32_t> frame(static_cast<size_t>(a.width) * a.height);
    std::memcpy(frame.data(), canvas, frame.size() * 4);
    a.frames.push_back(std::move(frame));
    a.end_ms.push_back(timestamp);
  }
  WebPAnimDecoderDelete(decoder);
  return a;
}

// The loop count of a NETSCAPE2.0 application extension among blocks.
int GifLoops(const SavedImage& first) {
  // giflib keeps the application name and the data that follows it as separate blocks, hence the
  // search by pairs and the i + 1 bound.
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = first.ExtensionBlocks[i];
    const ExtensionBlock& next = first.ExtensionBlocks[i + 1];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
        next.Bytes[0] == 1) {
      // The count is little-endian after the leading 1: bytes 1, 0, 0 give 0, and bytes 1, 44, 1
      // give 44 + 256 = 300.
      return next.Bytes[1] | next.Bytes[2] << 8;
    }
  }
  return 1;
}

Animation DecodeGif(const std::string& path) {
  Animation a;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
    // If opening failed there is no gif and the reason is in code; if reading failed the reason is
    // in gif->Error, and the file still has to be closed.
    ADD_FAILURE() << path << " is not a GIF: " << GifErrorString(gif ? gif->Error : code);
    if (gif != nullptr) DGifCloseFile(gif, &code);
    return a;
  }
  a.width = gif->SWidth;
  a.height = gif->SHeight;
  a.loops = gif->ImageCount > 0 ? GifLoops(gif->SavedImages[0]) : -1;
  // One canvas carries over from frame to frame, so an image that covers only part of it or has
  // transparent pixels shows the earlier ones beneath. It starts as 0, alpha included, so a pixel
  // that no image has painted cannot equal the opaque pixels of Shown.
  std::vector<uint32_t> canvas(static_cast<size_t>(a.width) * a.height, 0);
  for (int n = 0; n < gif->ImageCount; ++n) {
    const SavedImage& image = gif->SavedImages[n];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    // Set by hand because a zeroed block would make index 0 transparent. An image without a
    // graphics control extension leaves the block as it is here.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, n, &control);
    EXPECT_NE(map, nullptr) << "frame " << n << " has no colours";
    EXPECT_FALSE(d.Interlace);
    if (map == nullptr || d.Left + d.Width > a.width || d.Top + d.Height > a.height) break;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        canvas[static_cast<size_t>(d.Top + y) * a.width + d.Left + x] =
            0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
      }
    }
    a.frames.push_back(canvas);
    a.delay_cs.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &code);
  return a;
}

// What the monitor shows of pixels under one DAC record, at width x height:
// each output pixel takes the frame pixel that its middle falls in, each
// 6-bit level is rounded to the nearest of 256.
std::vector<uint32_t> Shown(const Bytes& pixels, const uint8_t* dac, int width, int height) {
  // For example, 63 gives 255, 32 gives 129.52 and so 130, and 1 gives 4.
  auto level8 = [](uint8_t v) { return static_cast<uint32_t>(std::lround(v * 255.0 / 63.0)); };
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // At 240 lines, six output rows share five picture rows: y = 0 to 5 give rows 0, 1, 2, 2, 3,
    // 4. The last row stays inside the picture, y = 239 giving 199.
    const int row = static_cast<int>(std::floor((y + 0.5) * kFrameHeight / height));
    for (int x = 0; x < width; ++x) {
      const int column = static_cast<int>(std::floor((x + 0.5) * kFrameWidth / width));
      const uint8_t* e = dac + 3 * pixels[row * kFrameWidth + column];
      out[static_cast<size_t>(y) * width + x] =
          0xFF000000u | level8(e[0]) << 16 | level8(e[1]) << 8 | level8(e[2]);
    }
  }
  return out;
}

enum class Format { kWebp, kGif };

struct ExportCase {
  const char* name;
  Format format;
  Args args;  // besides --video and --dac
  // 0 leaves --scale out and expects 320x200; a scale of n expects 320n x 240n.
  int scale;
  bool loop;
  // The program's own code: after a break it is 255, though the animation is still written in
  // full.
  int exit_code;
};

class VideoRecorder : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("pics.d", fixture::PicturePcx(Pixels(), fixture::GreyPalette()));
  }
  // The guard against an encoder that spins is its processor time, 300 s
  // of it, where the largest export here takes under a minute; the clock's
  // bound, for a recorder that waits forever, is far off, since a loaded
  // machine stretches the clock of an export many times over.
  support::Outcome Run(const Args& args) {
    support::ChildOptions options;
    options.directory = dir_.path();
    Args argv = {"/bin/sh", "-c", "ulimit -t 300; exec \"$@\"", "sh", PICSHOW_RECORD};
    argv.insert(argv.end(), args.begin(), args.end());
    return support::Run(argv, options, 1200);
  }
  support::TempDir dir_;
};

class ExportTest : public VideoRecorder, public testing::WithParamInterface<ExportCase> {};

// Which DAC record each frame shows, by the rules of each format.
std::vector<size_t> WantRecords(const ExportCase& c, size_t records) {
  std::vector<size_t> want;
  if (c.loop) {
    // A turn lasts 255 / 70.086 = 3.638 s, which is 181.9 GIF frames of 20 ms, so 182.
    const int frames = c.format == Format::kWebp ? kTurn : 182;
    // For GIF, whole-number division spreads the 255 records over 182 frames: j = 1, 2, 3 give
    // records 65, 66, 68, and the last, j = 181, gives 317. For WebP it cancels out to j, ending
    // at 318. Record 319 is left out, as it would repeat the first frame.
    for (int j = 0; j < frames; ++j) want.push_back(kGradientRecord + j * kTurn / frames);
  } else if (c.format == Format::kWebp) {
    for (size_t k = 0; k < records; ++k) want.push_back(k);
  } else {
    for (int j = 0;; ++j) {
      // GIF frame j starts at j * 20 ms, which is 1.40172 retraces per frame, and shows the record
      // of that moment: j = 1, 2, 3 give 1, 2, 4, so record 3 is skipped. The 1e-9 keeps a product
      // that should be whole from dropping to the record before through rounding.
      const auto k = static_cast<size_t>(std::floor(j * 0.02 * kVgaHz + 1e-9));
      if (k >= records) break;
      want.push_back(k);
    }
  }
  return want;
}

TEST_P(ExportTest, EveryFrameIsThePictureUnderItsDacRecord) {
  const ExportCase& c = GetParam();
  const std::string name = c.format == Format::kWebp ? "show.webp" : "show.gif";
  Args args = c.args;
  args.insert(args.end(), {"--dac", "dac.bin", "--video", name});
  if (c.scale != 0) args.insert(args.end(), {"--scale", std::to_string(c.scale)});
  if (c.loop) args.push_back("--loop");
  const support::Outcome r = Run(args);
  ASSERT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_EQ(r.err, "") << "no progress line when standard error is a file";

  const Bytes dac = support::ReadBytes(dir_.File("dac.bin"));
  const size_t records = dac.size() / kDacBytes;
  if (c.loop) {
    // The turn closes at record 319, so at least 320 records are needed; the second comparison
    // below would otherwise read past the end of dac.
    ASSERT_GT(records, kGradientRecord + kTurn);
    // The turn starts where the fade-in has brought the gradient and ends
    // where the colours have come round to it again.
    const support::Levels gradient = support::Low6(support::GradientBytes());
    ASSERT_TRUE(std::equal(gradient.begin(), gradient.end(),
                           dac.begin() + kGradientRecord * kDacBytes));
    ASSERT_TRUE(std::equal(gradient.begin(), gradient.end(),
                           dac.begin() + (kGradientRecord + kTurn) * kDacBytes));
  }

  const Animation a = c.format == Format::kWebp ? DecodeWebp(dir_.File(name))
                                                : DecodeGif(dir_.File(name));
  const int width = c.scale == 0 ? 320 : 320 * c.scale;
  // A scaled picture has the monitor's 4:3 shape, 320x240 at scale 1, unlike the 320x200 of the
  // frame itself.
  const int height = c.scale == 0 ? 200 : 240 * c.scale;
  EXPECT_EQ(a.width, width);
  EXPECT_EQ(a.height, height);
  EXPECT_EQ(a.loops, c.loop ? 0 : 1);
  const std::vector<size_t> want = WantRecords(c, records);
  ASSERT_EQ(a.frames.size(), want.size());
  for (size_t j = 0; j < want.size(); ++j) {
    const std::vector<uint32_t> shown = Shown(Pixels(), &dac[want[j] * kDacBytes], width, height);
    ASSERT_TRUE(a.frames[j] == shown) << "frame " << j << " should show record " << want[j];
  }

  if (c.format == Format::kWebp) {
    for (size_t k = 0; k < a.end_ms.size(); ++k) {
      // Each end is rounded from the start of the show and not from the frame before, so errors do
      // not add up: 14.268, 28.536 and 42.804 give 14, 29 and 43, which makes frames of 14, 15 and
      // 14 ms.
      ASSERT_EQ(a.end_ms[k], std::lround((k + 1) * 1000 / kVgaHz)) << "end of frame " << k;
    }
  } else {
    for (size_t j = 0; j < a.delay_cs.size(); ++j) ASSERT_EQ(a.delay_cs[j], 2) << "frame " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shows, ExportTest,
    testing::Values(
        ExportCase{"WebpWholeShowWithKey", Format::kWebp, {"--key-at", "340"}, 0, false, 0},
        ExportCase{"GifWholeShowWithKeyScaled", Format::kGif, {"--key-at", "340"}, 2, false, 0},
        ExportCase{"WebpLoopScaled", Format::kWebp, {}, 1, true, 0},
        ExportCase{"GifLoop", Format::kGif, {}, 0, true, 0},
        // 331 frames: the WebP encoder's runs of 5 leave one frame alone at the end.
        ExportCase{"WebpBreakScaled", Format::kWebp, {"--break-at", "331"}, 2, false, 255},
        ExportCase{"GifBreak", Format::kGif, {"--break-at", "330"}, 0, false, 255},
        // A break before the program starts: the fade-in and nothing more.
        ExportCase{"WebpBreakBeforeStart", Format::kWebp, {"--break-at", "0"}, 0, false, 255},
        ExportCase{"WebpLoopAfterBreak", Format::kWebp, {"--break-at", "400"}, 0, true, 255}),
    [](const auto& info) { return std::string(info.param.name); });

using RefusalTest = VideoRecorder;

// Nothing is written, not even the other dumps, and the picture is as it was.
void ExpectRefused(const support::Outcome& r, const support::TempDir& dir, const Bytes& picture) {
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_EQ(r.err.rfind("picshow-record: ", 0), 0u) << r.err;
  const std::string tail = " (picshow-record --help tells more)\n";
  // The first newline being the last character means exactly one line. The size is compared first,
  // as the subtraction in compare would wrap for a text shorter than the tail.
  EXPECT_TRUE(r.err.size() > tail.size() && r.err.find('\n') == r.err.size() - 1 &&
              r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.File("dac.bin")));
  EXPECT_EQ(support::ReadBytes(dir.File("pics.d")), picture);
}

TEST_F(RefusalTest, NamesOtherThanWebpAndGif) {
  const Bytes picture = support::ReadBytes(dir_.File("pics.d"));
  // Near misses of a right ending: .gif has nothing before the dot, dir.gif/show has the ending on
  // the directory, showgif lacks the dot, and show.gif.txt ends in something else.
  for (const char* name : {"show.png", "show", "show.gif.txt", "showgif", ".gif", "show.webm",
                           "dir.gif/show", "pics.d"}) {
    SCOPED_TRACE(name);
    ExpectRefused(Run({"--dac", "dac.bin", "--video", name}), dir_, picture);
    if (std::string(name) != "pics.d") {
      EXPECT_FALSE(std::filesystem::exists(dir_.File(name)));
    }
  }
}

TEST_F(RefusalTest, NamesOfThePictureOrOfAnotherDump) {
  const Bytes picture = support::ReadBytes(dir_.File("pics.d"));
  // The links end in .webp and .gif, so their endings are accepted ones and the refusal has to
  // come from the file they lead to.
  std::filesystem::create_hard_link(dir_.File("pics.d"), dir_.File("hard.webp"));
  std::filesystem::create_symlink("pics.d", dir_.File("soft.gif"));
  // sub has to exist, or sub/.. would not resolve.
  std::filesystem::create_directory(dir_.File("sub"));
  const std::vector<Args> cases = {
      {"--video", "hard.webp"},
      {"--video", "soft.gif"},
      {"--video", "sub/../soft.gif"},
      {"--video", dir_.File("hard.webp")},
      {"--trace", "same.gif", "--video", "same.gif"},
      {"--frame", "./same.webp", "--video", "sub/../same.webp"},
  };
  for (Args args : cases) {
    SCOPED_TRACE(args.back());
    args.insert(args.begin(), {"--dac", "dac.bin"});
    ExpectRefused(Run(args), dir_, picture);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("same.gif")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("same.webp")));
  }
}

TEST_F(RefusalTest, OptionsThatDoNotGoTogether) {
  const Bytes picture = support::ReadBytes(dir_.File("pics.d"));
  // The first two cases lack --video, which --scale and --loop need. A key at 319 is one retrace
  // short of the default show's 320, with which a loop does work.
  const std::vector<Args> cases = {
      {"--scale", "2"},
      {"--loop"},
      {"--video", "a.gif", "--scale", "0"},
      {"--video", "a.gif", "--scale", "7"},
      {"--video", "a.gif", "--scale", "x"},
      {"--video", "a.gif", "--scale"},
      {"--video", "a.gif", "--loop", "--key-at", "319"},
      {"--video", "a.gif", "--loop", "--break-at", "0"},
  };
  for (Args args : cases) {
    // In front, so that --scale without a value stays last.
    args.insert(args.begin(), {"--dac", "dac.bin"});
    ExpectRefused(Run(args), dir_, picture);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("a.gif")));
  }
}

// A picture that does not load never sets mode 13h: no animation at all,
// and the program's own exit code.
TEST_F(VideoRecorder, NoAnimationWithoutAPicture) {
  std::filesystem::remove(dir_.File("pics.d"));
  const support::Outcome r = Run({"--video", "show.webp"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("show.webp")));
  EXPECT_NE(r.err.find("mode 13h was never set"), std::string::npos) << r.err;
}

// On a terminal, one line counts the frames and is wiped at the end.
TEST_F(VideoRecorder, ProgressLineOnATerminal) {
  support::ChildOptions options;
  options.directory = dir_.path();
  options.terminal = true;
  support::Child recorder({PICSHOW_RECORD, "--loop", "--video", "loop.gif"}, options);
  ASSERT_TRUE(recorder.started());
  ASSERT_TRUE(recorder.Wait(600)) << "still running";
  EXPECT_EQ(recorder.signal(), 0);
  EXPECT_EQ(recorder.exit_code(), 0);
  const std::string seen = recorder.out();
  EXPECT_NE(seen.find("\rpicshow-record: frame 182 of 182"), std::string::npos) << seen;
  EXPECT_EQ(seen.find('\n'), std::string::npos) << "one line, updated in place";
  const std::string wipe = "\r\033[K";
  ASSERT_GE(seen.size(), wipe.size());
  EXPECT_EQ(seen.substr(seen.size() - wipe.size()), wipe);
  EXPECT_EQ(DecodeGif(dir_.File("loop.gif")).frames.size(), 182u);
}

}  // namespace
