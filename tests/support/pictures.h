// Pictures as users have them, made by real tools (ImageMagick's convert,
// exiftool), and what the show puts on the screen for a picture, as
// picshow-record's --frame dumps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/child.h"

namespace support {

// Runs a tool (argv[0] looked up in PATH) in directory; the test fails at
// once unless it exits with 0.
void MakeWithTool(const std::vector<std::string>& argv, const std::string& directory);

// A picture in the PPM format of width x height pixels of R, G, B, that
// ImageMagick and every other tool reads as it is.
std::vector<uint8_t> Ppm(int width, int height, const std::vector<uint8_t>& rgb);

// The 64000 bytes that the show puts on the screen for picture under
// picshow-record at record_path with options, run in a directory of its own
// with no pics.d; empty when the show does not get that far. The run's
// outcome goes to outcome when it is given.
std::vector<uint8_t> ShownFrame(const std::string& record_path, const std::string& picture,
                                const std::vector<std::string>& options = {},
                                Outcome* outcome = nullptr);

// A photo-like 4000x3000 JPEG of 3.6 MB, with detail at every scale down
// to the show's pixels: ImageMagick's plasma with grain, enlarged, written
// as name in directory.
void MakeNoisyPhoto(const std::string& directory, const std::string& name);

// The EXIF orientations as a camera writes them: the picture as stored in
// a file of that extension, the tag that tells a viewer how to turn it, and
// what ImageMagick does to the upright picture to store it so. A tag
// outside 1 to 8 means nothing: the picture is shown as stored.
struct Turn {
  const char* name;  // the test's, unique in Turns()
  const char* extension;
  int orientation;
  std::vector<std::string> stored;
  // A JPEG whose EXIF segment follows its COM and DQT segments, as editors
  // write it, instead of coming first; a PNG whose eXIf follows its IDAT.
  bool exif_late = false;
  // What a viewer turns the picture by: the tag, or 1 for nonsense.
  int Read() const { return orientation >= 1 && orientation <= 8 ? orientation : 1; }
};
// All eight in JPEG, as phones write them; JPEGs whose EXIF follows other
// segments; some in PNG's eXIf and WebP's EXIF; and nonsense tags in each.
const std::vector<Turn>& Turns();

// Writes upright.EXT, a picture of twelve 16x16 blocks (64x48) each of a
// brightness of its own, 17 levels apart at least, so that every turn and
// mirror of it shows as another picture; and stored.EXT, the same picture
// stored as turn says, its tag written by exiftool (and then its EXIF
// segment moved after the others where turn says so). The JPEGs are written
// at quality 100 without chroma subsampling, WebP losslessly: every
// block's colour comes back exactly.
void MakeTurnedPictures(const std::string& directory, const Turn& turn);

}  // namespace support
