// LoadPcx's tests before decoding: the open, the header test, the size and
// memory limits, files too short for their pieces, the palette and the
// result messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pcx/pcx.h"
#include "support/pcx_loader.h"
#include "support/record_view.h"
#include "support/reports.h"

namespace pcxtest {
namespace {

// A few bytes of picture data: a run and three literals.
const Bytes kSomeData = {0xC5, 7, 1, 2, 3};

// Whatever ends with a result other than 0 leaves the caller's picture and
// palette alone, holds no heap block and no open file.
void ExpectRefused(const Outcome& o, int result) {
  // A refusal is a result handed back to the caller; the program itself still ends normally,
  // unlike with a file shorter than the header.
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.result, result);
  EXPECT_TRUE(o.ImageUntouched());
  EXPECT_TRUE(o.ColorsUntouched());
  EXPECT_EQ(o.blocks_left, 0u);
  EXPECT_EQ(o.files_open, 0u);
  EXPECT_TRUE(o.output.empty()) << "the loader writes nothing itself";
}

// The colours are compared with the scaled grey palette, so this suits pictures made by Pcx and
// not those built with a palette of their own. The picture's bytes are not compared here; a test
// that cares about them does so itself.
void ExpectLoaded(const Outcome& o) {
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.colors, ScaledGrey());
  EXPECT_EQ(o.blocks_left, 0u);
  EXPECT_EQ(o.files_open, 0u);
  EXPECT_TRUE(o.guards_intact);
}

// The four header fields the loader tests, and the result expected for them: 0 for loaded, 2 when
// none of the four matches.
struct HeaderCase {
  const char* name;
  uint8_t manufacturer, version, bits_per_pixel, planes;
  int result;
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, OneSignOfAPcxPictureIsEnough) {
  const HeaderCase& c = GetParam();
  fixture::PcxHeaderFields h;
  h.manufacturer = c.manufacturer;
  h.version = c.version;
  h.bits_per_pixel = c.bits_per_pixel;
  h.planes = c.planes;
  Loader loader;
  loader.PutPicture(Pcx(h, kSomeData));
  const Outcome o = loader.Load();
  if (c.result == 0) {
    ExpectLoaded(o);
  } else {
    ExpectRefused(o, c.result);
  }
}

// The matching values are 10, 5, 8 and 1, in the order of the fields. Each Only case keeps one of
// them and spoils the other three. NoneNearMisses is off by one in every field, so a test for a
// range instead of equality would fail it.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest,
                         testing::Values(HeaderCase{"AllFour", 10, 5, 8, 1, 0},
                                         HeaderCase{"OnlyManufacturer", 10, 0, 1, 4, 0},
                                         HeaderCase{"OnlyVersion", 0, 5, 1, 4, 0},
                                         HeaderCase{"OnlyBitsPerPixel", 0, 0, 8, 4, 0},
                                         HeaderCase{"OnlyPlanes", 0, 0, 1, 1, 0},
                                         HeaderCase{"None", 0, 0, 1, 4, 2},
                                         HeaderCase{"NoneNearMisses", 11, 4, 7, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// xmax and ymax are the last column and row, so 319 and 199 describe 320 x 200 = 64000 pixels.
struct LimitCase {
  const char* name;
  uint16_t xmax, ymax;
  uint32_t heap_bytes;
  size_t data_bytes;  // 0: a few bytes
  int result;
};

class LimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, PictureMemoryAndCompressedSize) {
  const LimitCase& c = GetParam();
  fixture::PcxHeaderFields h;
  h.xmax = c.xmax;
  h.ymax = c.ymax;
  Bytes data = kSomeData;
  if (c.data_bytes != 0) {
    data.resize(c.data_bytes);
    // The remainder is at most 190, below the 192 at which run bytes begin, so each byte is a
    // literal and the compressed size equals the number of pixels written.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 191);
  }
  Loader loader(c.heap_bytes);
  loader.PutPicture(Pcx(h, data));
  const Outcome o = loader.Load();
  if (c.result == 0) {
    ExpectLoaded(o);
  } else {
    ExpectRefused(o, c.result);
  }
}

// 573440 bytes, far more than the 64000-byte block needs, so that in the cases using it the
// picture's or the file's size decides, not the memory.
constexpr uint32_t kHeap = 560 * 1024;

// Over64000Pixels is 320 x 205 = 65600. The file sizes add the 128-byte header, the marker and the
// 768-byte palette to the data: 128 + 64000 + 769 = 64897. The LargestBlock cases carry five bytes
// of data, yet 63999 bytes of heap are refused, so the block needed does not shrink with the data.
INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    testing::Values(LimitCase{"Exactly64000Pixels", 319, 199, kHeap, 0, 0},
                    LimitCase{"Over64000Pixels", 319, 204, kHeap, 0, 3},
                    LimitCase{"OneRowOf64000", 63999, 0, kHeap, 0, 0},
                    LimitCase{"OneRowOf64001", 64000, 0, kHeap, 0, 3},
                    LimitCase{"WidthOf65536", 65535, 0, kHeap, 0, 3},
                    // 65536 x 65536 is 2^32: zero in 32-bit arithmetic.
                    LimitCase{"ProductNeeds33Bits", 65535, 65535, kHeap, 0, 3},
                    // LoadPcx called on its own needs only its own block.
                    LimitCase{"LargestBlock64000", 319, 199, 64000, 0, 0},
                    LimitCase{"LargestBlock63999", 319, 199, 63999, 0, 3},
                    LimitCase{"FileOf64897Bytes", 319, 199, kHeap, 64000, 0},
                    LimitCase{"FileOf64898Bytes", 319, 199, kHeap, 64001, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// 64000 bytes of compressed data, all literals, are the whole picture.
TEST(LoadPcx, SixtyFourThousandLiteralsFillThePicture) {
  Bytes data(64000);
  // Values below 192 are literals. The row number is added because 3 rows advance i * 13 by 12480,
  // a multiple of 192: without it every third row would be the same, and a row stored in the wrong
  // place could go unnoticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 13 + i / 320) % 192);
  Loader loader;
  loader.PutPicture(Pcx(fixture::PcxHeaderFields{}, data));
  const Outcome o = loader.Load();
  ExpectLoaded(o);
  EXPECT_EQ(o.image, data);
}

// A result of -1 goes with exit code 100: the program ended inside LoadPcx, before there was a
// result.
struct SizeCase {
  size_t bytes;
  uint8_t exit_code;
  int result;
};

class FileSizeTest : public testing::TestWithParam<SizeCase> {};

// A file shorter than the header ends the program at the header read; one
// that holds the header but not the marker and palette is refused with 2,
// before anything is allocated or read behind the header.
TEST_P(FileSizeTest, ShortFiles) {
  const SizeCase& c = GetParam();
  Bytes file = fixture::EncodeHeader(fixture::PcxHeaderFields{});
  // Cuts the 128-byte header short or extends it with zeros, depending on the case.
  file.resize(c.bytes);
  if (c.bytes == 897) file[128] = 12;  // no compressed data, then marker and palette
  Loader loader;
  loader.PutPicture(file);
  const Outcome o = loader.Load();
  EXPECT_EQ(o.exit_code, c.exit_code);
  EXPECT_EQ(o.result, c.result);
  // This holds for the 897-byte file too, although it loads: with no compressed data there is
  // nothing to decode into the picture.
  EXPECT_TRUE(o.ImageUntouched());
  EXPECT_EQ(o.blocks_left, 0u);
  if (c.exit_code == 100) {
    EXPECT_TRUE(support::IsRunErrorReport(o.output, 100)) << o.output;
    EXPECT_TRUE(o.ColorsUntouched());
  } else {
    EXPECT_TRUE(o.output.empty());
    EXPECT_EQ(o.files_open, 0u);
  }
  if (c.result == 0) {
    // The zeros that the resize appended serve as the palette, so success replaces the caller's
    // colours with black.
    EXPECT_EQ(o.colors, Bytes(768, 0));
  } else if (c.result == 2) {
    EXPECT_TRUE(o.ColorsUntouched());
  }
}

// The sizes sit on both sides of two limits: 127 and 128 around the whole header, 896 and 897
// around 128 + 1 + 768, the least that holds header, marker and palette.
INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTest,
                         testing::Values(SizeCase{0, 100, -1}, SizeCase{1, 100, -1},
                                         SizeCase{127, 100, -1}, SizeCase{128, 0, 2},
                                         SizeCase{500, 0, 2}, SizeCase{896, 0, 2},
                                         SizeCase{897, 0, 0}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.bytes); });

// The file on disk and the name asked for are separate fields, so that a case can ask for a file
// that is absent or named a little differently.
struct OpenCase {
  const char* name;
  std::string file;  // created with mode, unless empty
  mode_t mode;
  std::string open;  // the name given to LoadPcx
  int result;
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, NameAndAccess) {
  const OpenCase& c = GetParam();
  Loader loader;
  if (!c.file.empty()) loader.Put(c.file, Pcx(fixture::PcxHeaderFields{}, kSomeData), c.mode);
  const Outcome o = loader.Load(c.open);
  if (c.result == 0) {
    ExpectLoaded(o);
  } else {
    ExpectRefused(o, c.result);
    EXPECT_EQ(o.text, "cannot open file");
  }
}

// As long as a name can be before LoadPcx cuts it.
const std::string k79(79, 'n');

// In NameCutTo79 an 82-character name finds the file called by its first 79. In
// EightiethCharacterIsNotUsed the file has 80 characters, so the cut name matches nothing and the
// open fails, although the caller gave the exact name.
INSTANTIATE_TEST_SUITE_P(
    Opens, OpenTest,
    testing::Values(OpenCase{"EmptyName", "pics.d", 0644, "", 1},
                    OpenCase{"Missing", "", 0644, "pics.d", 1},
                    OpenCase{"NoSuchDirectory", "", 0644, "none/pics.d", 1},
                    // DOS's read-only attribute: the open for reading and
                    // writing is refused, even though the loader never writes.
                    OpenCase{"ReadOnly", "pics.d", 0444, "pics.d", 1},
                    OpenCase{"NameCutTo79", k79, 0644, k79 + "xyz", 0},
                    OpenCase{"EightiethCharacterIsNotUsed", k79 + "x", 0644, k79 + "x", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ExpectRefused does not fit here: the marker is judged after decoding, so the picture has already
// changed when 2 comes back, while the palette has not.
TEST(LoadPcx, MarkerOtherThan12GivesTwoAfterTheRowsAreDecoded) {
  Loader loader;
  loader.PutPicture(Pcx(fixture::PcxHeaderFields{}, kSomeData, 11));
  const Outcome o = loader.Load();
  EXPECT_EQ(o.result, 2);
  Bytes want(PictureSize, kImageFill);
  // 0xC5 is a run of 5, its value is 7, and 1, 2, 3 are literals: 8 bytes in all. The rest of the
  // picture keeps the fill.
  const Bytes decoded = {7, 7, 7, 7, 7, 1, 2, 3};
  std::copy(decoded.begin(), decoded.end(), want.begin());
  EXPECT_EQ(o.image, want);
  EXPECT_TRUE(o.ColorsUntouched());
  EXPECT_EQ(o.blocks_left, 0u);
  EXPECT_EQ(o.files_open, 0u);
}

TEST(LoadPcx, PaletteScaledToSixBits) {
  Bytes palette = fixture::GreyPalette();
  // Each byte loses its low 2 bits: 255, 4, 3 become 63, 1, 0 and 128, 252, 7 become 32, 63, 1.
  // Changing the first and last entries shows that both ends of the palette are converted.
  const Bytes first = {255, 4, 3}, last = {128, 252, 7};
  std::copy(first.begin(), first.end(), palette.begin());
  std::copy(last.begin(), last.end(), palette.end() - 3);
  Loader loader;
  loader.PutPicture(fixture::BuildPcx(fixture::PcxHeaderFields{}, kSomeData, palette));
  const Outcome o = loader.Load();
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(Bytes(o.colors.begin(), o.colors.begin() + 3), (Bytes{63, 1, 0}));
  EXPECT_EQ(Bytes(o.colors.end() - 3, o.colors.end()), (Bytes{32, 63, 1}));
  for (size_t k = 3; k < 765; ++k) EXPECT_EQ(o.colors[k], palette[k] >> 2) << "byte " << k;
}

TEST(LoadResultText, DescribesTheLatestLoad) {
  Loader loader;
  loader.PutPicture(Pcx(fixture::PcxHeaderFields{}, kSomeData));
  const Outcome loaded = loader.Load();
  EXPECT_EQ(loaded.text.size(), 9u);
  const Outcome missing = loader.Load("other.d");
  EXPECT_EQ(missing.text, "cannot open file");
  // Checked before the next load, which sets the variable again.
  EXPECT_EQ(LastLoadResult, 1);
  EXPECT_EQ(loader.Load().text, loaded.text);
}

// LoadResultText picks its message by the global LastLoadResult, so the test sets that directly
// and needs no load. The index into lengths is the result code.
TEST(LoadResultText, MessageLengths) {
  const size_t lengths[] = {9, 16, 42, 27, 21, 18};
  for (uint8_t code = 0; code < 6; ++code) {
    LastLoadResult = code;
    EXPECT_EQ(std::strlen(LoadResultText()), lengths[code]) << "code " << int(code);
  }
  LastLoadResult = 1;
  EXPECT_STREQ(LoadResultText(), "cannot open file");
  LastLoadResult = 5;
  EXPECT_EQ(std::string(LoadResultText()).substr(2, 5), "error");
}

}  // namespace
}  // namespace pcxtest
