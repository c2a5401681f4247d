// The decode library built with a table of formats of the test's own
// (scratch_format_table.cpp: PNG, PCX with a note, and TGA as "Targa",
// named *.targa, at most 2 megapixels and 1000 pixels a side): the guess,
// the list and the help, the decoder that a file reaches and the limits
// that refuse it all follow the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/format.h"
#include "fixture/pcx_writer.h"

namespace {

// An uncompressed grey TGA, stored from the top, every pixel 128.
std::vector<uint8_t> GreyTga(int width, int height) {
  std::vector<uint8_t> b = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                            static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8),
                            8, 0x20};
  b.resize(b.size() + static_cast<size_t>(width) * height, 128);
  return b;
}

decode::Input InputOf(std::vector<uint8_t> bytes) {
  decode::Input input;
  input.bytes = std::move(bytes);
  return input;
}

std::string Refusal(const std::vector<uint8_t>& bytes, const std::string& path) {
  try {
    decode::DecodePicture(InputOf(bytes), path);
  } catch (const host::FileError& e) {
    EXPECT_EQ(e.exit_code, host::kDataExit);
    return e.reason;
  }
  return "";
}

TEST(FormatTable, TheGuessGoesByTheRows) {
  const std::vector<uint8_t> tga = GreyTga(4, 2);
  const decode::Format* targa = decode::GuessFormat(tga, "grey.TARGA");
  ASSERT_NE(targa, nullptr);
  EXPECT_STREQ(targa->name, "Targa");
  EXPECT_EQ(decode::GuessFormat(tga, "grey.tga"), nullptr) << "the ending of the row alone";
  const std::vector<uint8_t> pcx = fixture::PicturePcx(std::vector<uint8_t>(64000, 1),
                                                       fixture::GreyPalette());
  ASSERT_NE(decode::GuessFormat(pcx, "picture.targa"), nullptr);
  EXPECT_EQ(decode::GuessFormat(pcx, "picture.targa")->id, decode::FormatId::kPcx)
      << "a signature before an ending";
  EXPECT_EQ(decode::GuessFormat({0xff, 0xd8, 0xff, 0xe0}, "photo.jpg"), nullptr)
      << "no row for JPEG";
}

TEST(FormatTable, TheListsAndTheHelpAreTheRows) {
  EXPECT_EQ(decode::FormatNames(), "PNG, PCX (a test's note) and Targa (named *.targa)");
  EXPECT_EQ(decode::FormatsHelp(),
            "Formats: PNG, PCX (a test's note) and Targa (named *.targa);\n"
            "at most 120 megapixels and 65535 pixels a side (a Targa at most 2 megapixels and "
            "1000 pixels a side). A file cut short is refused.\n");
  EXPECT_EQ(Refusal({0xff, 0xd8, 0xff, 0xe0}, "photo.jpg"),
            "not a picture of the formats read: PNG, PCX (a test's note) and Targa (named "
            "*.targa)");
}

TEST(FormatTable, AFileReachesItsRowsDecoderWithinItsRowsLimits) {
  const decode::Decoded d = decode::DecodePicture(InputOf(GreyTga(1000, 3)), "wide.targa");
  EXPECT_EQ(d.picture_width, 1000);
  EXPECT_EQ(d.picture_height, 3);
  EXPECT_EQ(Refusal(GreyTga(1001, 3), "wider.targa"),
            "a Targa of 1001x3 pixels, over the limit of 2 megapixels and 1000 pixels a side");
  const decode::Decoded pcx = decode::DecodePicture(
      InputOf(fixture::PicturePcx(std::vector<uint8_t>(64000, 1), fixture::GreyPalette())),
      "picture.pcx");
  EXPECT_EQ(pcx.picture_width, 320);
}

}  // namespace
