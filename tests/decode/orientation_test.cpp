// The EXIF orientation, read by the decoders in their child: from files
// that end before their chunks or segments do, the picture counts as
// stored (1) and nothing is read past the file's end, which the sanitizer
// build of the tests would catch; and from pictures as exiftool tags them,
// the tag comes back from DecodePicture's child with the pixels as stored.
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

// Each file exactly as large as its bytes, so that a read past the end
// leaves the heap block.
TEST(ExifOrientation, FilesCutShortCountAsStored) {
  const std::string riff = std::string("RIFF\0\0\0\0WEBP", 12);
  const std::string png = "\x89PNG\r\n\x1a\n";
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"a WebP chunk of odd length without its padding byte, at the end",
       Of(riff + std::string("VP8L\x03\0\0\0abc", 11))},
      {"a WebP chunk that claims more than the file holds",
       Of(riff + std::string("EXIF\xff\0\0\0MM", 10))},
      {"a PNG chunk that claims more than the file holds",
       Of(png + std::string("\0\0\0\x40" "eXIfMM\0*", 12))},
      {"a JPEG whose APP1 claims more than the file holds",
       Of(std::string("\xff\xd8\xff\xe1\x40\0Exif\0\0MM", 14))},
      {"a JPEG that ends inside its first marker", Of("\xff\xd8\xff")},
      {"a bare EXIF header", Of(std::string("Exif\0\0", 6))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(decode::ExifOrientation(k.file.data(), k.file.size()), 1);
  }
}

// The tag is read where the pixels are decoded, in the child, and comes
// back beside them: the pixels stay as the file stores them (5 to 8 on
// their side, 48x64), and the caller turns them.
TEST(ExifOrientation, ComesBackFromTheDecodersChild) {
  for (const support::Turn& t : support::Turns()) {
    const std::string name = std::string("stored.") + t.extension;
    SCOPED_TRACE(name + " of orientation " + std::to_string(t.orientation));
    support::TempDir dir;
    support::MakeTurnedPictures(dir.path(), t);
    const decode::Decoded d =
        decode::DecodePicture(decode::ReadInput(dir.File(name)), dir.File(name));
    EXPECT_EQ(d.orientation, t.orientation);
    EXPECT_EQ(d.width, t.orientation >= 5 ? 48 : 64);
    EXPECT_EQ(d.height, t.orientation >= 5 ? 64 : 48);
  }
}

}  // namespace
