// The converter's decode path as users meet it: hostile files made by the
// fixture give 65 and one line, quickly and in little memory; the variants
// of every format that ImageMagick writes are shown as ImageMagick itself
// renders them; decoder warnings about harmless things stay quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "fixture/hostile.h"
#include "fixture/pcx_writer.h"
#include "support/child.h"
#include "support/file_state.h"
#include "support/pictures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

// Far below the gigabytes that these files claim, and what the converter
// with its decoder child needs for a small picture, sanitizers included.
constexpr long kPeakKib = 160 * 1024;

class Decode : public support::Converter {
 protected:
  // The frame that the show puts on the screen for what picshow-convert
  // makes of the picture name.
  Bytes Shown(const std::string& name, const Args& options = {}) const {
    Args args = options;
    args.insert(args.end(), {name, name + ".pics.d"});
    const support::Outcome converted = Convert(args);
    EXPECT_EQ(converted.exit_code, 0) << name << ": " << converted.err;
    return ShownFrame(File(name + ".pics.d"));
  }
};

// What the one line must say for each kind of hostile file.
std::string ExpectedReason(const std::string& name) {
  if (name.rfind("truncated", 0) == 0 || name.rfind("cut-", 0) == 0 ||
      name.rfind("huge-chunk", 0) == 0) {
    return "ends early";
  }
  if (name.find(".xcf") != std::string::npos || name.find(".svg") != std::string::npos) {
    return "not a picture of the formats read: PNG, JPEG, GIF";
  }
  if (name.rfind("random-lzw", 0) == 0) return "not a readable GIF";
  return "over the limit of 120 megapixels";
}

// Each hostile file: 65 and one line that names it and says why, no
// output, no hang, and a peak memory (the converter's and its decoder
// child's, through wait4) far below what the file claims.
TEST_F(Decode, HostileFilesGive65AndOneLineInLittleMemory) {
  for (const fixture::HostileFile& f : fixture::HostileFiles(20)) {
    SCOPED_TRACE(f.name + ": " + f.what);
    ASSERT_TRUE(fixture::WriteFile(File(f.name), f.bytes));
    const support::Outcome r = Convert({f.name, "out.pcx"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 65) << r.err;
    EXPECT_EQ(r.out, "");
    support::ExpectOneLine(r.err, f.name);
    EXPECT_NE(r.err.find(ExpectedReason(f.name)), std::string::npos) << r.err;
    EXPECT_LT(r.max_rss_kb, kPeakKib);
    EXPECT_FALSE(std::filesystem::exists(File("out.pcx")));
  }
}

// Whole pictures that a decoder which keeps what it does not need would pay
// dearly for (a PNG whose zTXt chunks inflate to 792 MiB): converted in the
// memory of any small picture, the chunks skipped unread.
TEST_F(Decode, CostlyFilesConvertInLittleMemory) {
  for (const fixture::HostileFile& f : fixture::CostlyFiles()) {
    SCOPED_TRACE(f.name + ": " + f.what);
    ASSERT_TRUE(fixture::WriteFile(File(f.name), f.bytes));
    const support::Outcome r = Convert({f.name, "out.pcx"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_LT(r.max_rss_kb, kPeakKib);
    EXPECT_EQ(ShownFrame(File("out.pcx")).size(), 64000u);
  }
}

// A cHRM chunk with a bad CRC and an ICC profile that is not one: libpng
// warns of both, and the picture is read all the same, without a word.
TEST_F(Decode, HarmlessDecoderWarningsStayQuiet) {
  Bytes pixels(64 * 48);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 64 * 4);
  Bytes png = fixture::GreyPng(64, 48, pixels);
  const size_t after_ihdr = 8 + 25;
  png[after_ihdr + 8 + 32] ^= 0xFF;  // the last byte of cHRM's CRC
  const Bytes profile = {'i', 'c', 'c', 0, 0, 0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes iccp = fixture::PngChunk("iCCP", profile);
  png.insert(png.begin() + after_ihdr, iccp.begin(), iccp.end());
  ASSERT_TRUE(fixture::WriteFile(File("warned.png"), png));
  const support::Outcome r = Convert({"warned.png", "out.pcx"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_TRUE(std::filesystem::exists(File("out.pcx")));
}

// The largest difference of two frames, index by index, and how many
// pixels differ by more than tolerance.
struct Difference {
  int most = 0;
  int over = 0;
};
Difference Compare(const Bytes& a, const Bytes& b, int tolerance) {
  Difference d;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int diff = std::abs(int{a[i]} - int{b[i]});
    d.most = std::max(d.most, diff);
    if (diff > tolerance) ++d.over;
  }
  return d;
}

// Every variant of the formats that ImageMagick writes shows as the same
// picture that ImageMagick renders from the same file (its first frame on
// its canvas, upright, alpha kept) shows as a PNG: pixel for pixel within one level
// of brightness, which rounding in a colour conversion may take.
TEST_F(Decode, EveryVariantShowsAsImageMagickRendersIt) {
  Magick({"-seed", "5", "-size", "64x48", "plasma:fractal", "plasma.png"});
  Magick({"-size", "64x48", "xc:none", "-fill", "#c08040", "-draw", "circle 32,24 32,4",
          "-fill", "#40a0ff80", "-draw", "rectangle 0,0 20,47", "alpha.png"});
  struct Variant {
    const char* name;
    Args make;
  };
  const Variant variants[] = {
      {"progressive.jpg", {"plasma.png", "-interlace", "JPEG", "progressive.jpg"}},
      {"cmyk.jpg", {"plasma.png", "-colorspace", "CMYK", "cmyk.jpg"}},
      {"grey.jpg", {"plasma.png", "-colorspace", "Gray", "grey.jpg"}},
      {"interlaced.png", {"plasma.png", "-interlace", "PNG", "interlaced.png"}},
      {"grey16.png", {"plasma.png", "-colorspace", "Gray", "-depth", "16", "grey16.png"}},
      {"palette.png", {"plasma.png", "-colors", "16", "PNG8:palette.png"}},
      {"rgba.png", {"alpha.png", "PNG32:rgba.png"}},
      {"interlaced.gif", {"plasma.png", "-interlace", "GIF", "interlaced.gif"}},
      {"transparent.gif", {"alpha.png", "transparent.gif"}},
      {"rgb.bmp", {"plasma.png", "BMP3:rgb.bmp"}},
      {"palette4.bmp", {"plasma.png", "-colors", "16", "BMP3:palette4.bmp"}},
      {"rle8.bmp", {"plasma.png", "-colors", "200", "-compress", "RLE", "BMP3:rle8.bmp"}},
      {"alpha.bmp", {"alpha.png", "BMP:alpha.bmp"}},
      {"rgb565.bmp", {"plasma.png", "-define", "bmp:subtype=RGB565", "rgb565.bmp"}},
      {"rgb555.bmp", {"plasma.png", "-define", "bmp:subtype=RGB555", "rgb555.bmp"}},
      {"lossy.webp", {"plasma.png", "-quality", "70", "lossy.webp"}},
      {"lossless.webp", {"alpha.png", "-define", "webp:lossless=true", "lossless.webp"}},
      {"animated.webp", {"-delay", "10", "alpha.png", "plasma.png", "-loop", "0", "animated.webp"}},
      {"rgb.pcx", {"plasma.png", "rgb.pcx"}},
      {"mono.pcx", {"plasma.png", "-monochrome", "mono.pcx"}},
      {"rle.tga", {"plasma.png", "-compress", "RLE", "rle.tga"}},
      {"mapped.tga", {"plasma.png", "-colors", "32", "-type", "Palette", "mapped.tga"}},
      {"alpha.tga", {"alpha.png", "alpha.tga"}},
      {"grey.tga", {"plasma.png", "-colorspace", "Gray", "grey.tga"}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Magick(v.make);
    // -auto-orient: ImageMagick keeps a TGA's rows in their stored order
    // and only notes that the first is the bottom one, as the header says.
    Magick({std::string(v.name) + "[0]", "-auto-orient", "-coalesce", "-colorspace", "sRGB",
            std::string("PNG32:") + v.name + ".png"});
    const Bytes ours = Shown(v.name);
    const Bytes theirs = Shown(std::string(v.name) + ".png");
    ASSERT_EQ(ours.size(), theirs.size());
    const Difference d = Compare(ours, theirs, 1);
    EXPECT_EQ(d.over, 0) << "up to " << d.most << " levels apart";
  }
}

// ImageMagick's CMYK JPEG is Adobe's, with the inks stored inverted: its
// red is the red of the same picture in RGB (index 77), not blue's. So is
// the red of a CMYK JPEG without Adobe's marker, its inks as they are.
TEST_F(Decode, CmykJpegHasTheColoursOfRgb) {
  Magick({"-size", "64x48", "xc:red", "red.png"});
  Magick({"red.png", "-colorspace", "CMYK", "-quality", "100", "red.jpg"});
  const Bytes rgb = Shown("red.png");
  const Bytes cmyk = Shown("red.jpg");
  ASSERT_EQ(rgb.size(), 64000u);
  EXPECT_EQ(rgb[32100], 77);
  EXPECT_EQ(Compare(rgb, cmyk, 1).over, 0);
  // The same red written by libjpeg itself: inks as they are without the
  // marker, inverted with it.
  struct Inks {
    const char* name;
    bool adobe;
    Bytes pixel;  // C, M, Y, K
  };
  for (const Inks& k : {Inks{"plain.jpg", false, {0, 255, 255, 0}},
                        Inks{"adobe.jpg", true, {255, 0, 0, 255}}}) {
    SCOPED_TRACE(k.name);
    Bytes pixels;
    for (int i = 0; i < 64 * 48; ++i) pixels.insert(pixels.end(), k.pixel.begin(), k.pixel.end());
    ASSERT_TRUE(fixture::WriteFile(File(k.name), fixture::CmykJpeg(64, 48, pixels, k.adobe)));
    EXPECT_EQ(Compare(rgb, Shown(k.name), 1).over, 0);
  }
}

// A GIF whose first frame is smaller than its screen: the frame at its
// place, the rest of the screen and the frame's transparent pixels
// transparent, as black; with --map index they take the background's index.
TEST_F(Decode, GifFrameSitsOnItsScreen) {
  // 20x10 yellow with a transparent hole, at (10, 5) of a 40x30 screen.
  Magick({"-size", "20x10", "xc:yellow", "-fill", "black", "-draw", "rectangle 5,2 14,7",
          "-transparent", "black", "-page", "40x30+10+5", "offset.gif"});
  Magick({"offset.gif[0]", "-coalesce", "PNG32:rendered.png"});
  const Bytes frame = Shown("offset.gif");
  ASSERT_EQ(frame.size(), 64000u);
  EXPECT_EQ(Compare(frame, Shown("rendered.png"), 0).over, 0);
  // 40x30 is 4:3: the screen fills the frame, 8 pixels a screen pixel
  // across and 6.67 down. Yellow at the frame's place, black elsewhere.
  auto at = [&](int x, int y) { return frame[y * 320 + x]; };
  EXPECT_GT(at(100, 50), 200);  // in the yellow
  EXPECT_EQ(at(20, 20), 1);     // the screen around the frame
  EXPECT_EQ(at(300, 190), 1);
  EXPECT_EQ(at(160, 80), 1);  // the hole in the frame
  const Bytes indexed = Shown("offset.gif", {"--map", "index"});
  ASSERT_EQ(indexed.size(), 64000u);
  const uint8_t background = support::ReadBytes(File("offset.gif")).at(11);
  EXPECT_EQ(indexed[20 * 320 + 20], background);
  EXPECT_EQ(indexed[80 * 320 + 160], background);
}

// A 4000x3000 photo comes out of libjpeg at a quarter of its size and is
// shrunk from there: the same picture as from the whole of it in a PNG,
// within a few levels, in a fraction of the memory that the whole would
// take.
TEST_F(Decode, LargePhotoShrinksOnLoad) {
  support::MakeNoisyPhoto(dir_.path(), "photo.jpg");
  Magick({"photo.jpg", "photo.png"});
  const support::Outcome r = Convert({"photo.jpg", "photo.pcx"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LT(r.max_rss_kb, 48 * 1024) << "a whole 4000x3000 RGBA picture is 46 MiB";
  const Difference d = Compare(Shown("photo.jpg"), Shown("photo.png"), 4);
  EXPECT_LT(d.over, 64000 / 100) << "most is " << d.most;
}

}  // namespace
