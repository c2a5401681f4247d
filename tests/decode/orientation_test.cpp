// The EXIF orientation, read by the decoders in their child: from an EXIF
// block cut short, the picture counts as stored (1) and nothing is read
// past the block's end, which the sanitizer build of the tests would catch;
// and from pictures as exiftool tags them, the tag comes back from
// DecodePicture's child with the pixels as stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/exif.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An EXIF block as the decoders' libraries hand it over: the TIFF
// structure, with or without "Exif\0\0" before it. Each block exactly as
// large as its bytes, so that a read past the end leaves the heap block.
TEST(ExifOrientation, ReadFromTheBlockAndOnlyWithinIt) {
  const std::string header("Exif\0\0", 6);
  // One IFD of one entry: Orientation (0112h), a SHORT, of value 6.
  const std::string big(
      "MM\0\x2a\0\0\0\x08" "\0\x01" "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" "\0\0\0\0", 26);
  const std::string little(
      "II\x2a\0\x08\0\0\0" "\x01\0" "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" "\0\0\0\0", 26);
  std::string nine = big;
  nine[19] = 9;
  std::string zero = little;
  zero[18] = 0;
  struct Case {
    const char* what;
    Bytes block;
    int orientation;
  };
  const Case cases[] = {
      {"big-endian", Of(big), 6},
      {"little-endian", Of(little), 6},
      {"after its header", Of(header + big), 6},
      {"a value past 8", Of(nine), 1},
      {"a value of 0", Of(zero), 1},
      {"nothing", {}, 1},
      {"a bare header", Of(header), 1},
      {"a header and a byte order", Of(header + "MM"), 1},
      {"an IFD that starts past the end", Of(big.substr(0, 8)), 1},
      {"an entry cut short", Of(big.substr(0, 16)), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(decode::ExifOrientation(k.block.data(), k.block.size()), k.orientation);
  }
}

// The tag is read where the pixels are decoded, in the child, and comes
// back beside them, wherever the file keeps it and 1 for nonsense: the
// pixels stay as the file stores them (5 to 8 on their side, 48x64), and
// the caller turns them.
TEST(ExifOrientation, ComesBackFromTheDecodersChild) {
  for (const support::Turn& t : support::Turns()) {
    const std::string name = std::string("stored.") + t.extension;
    SCOPED_TRACE(t.name);
    support::TempDir dir;
    support::MakeTurnedPictures(dir.path(), t);
    const decode::Decoded d =
        decode::DecodePicture(decode::ReadInput(dir.File(name)), dir.File(name));
    EXPECT_EQ(d.orientation, t.Read());
    EXPECT_EQ(d.width, t.Read() >= 5 ? 48 : 64);
    EXPECT_EQ(d.height, t.Read() >= 5 ? 64 : 48);
  }
}

}  // namespace
