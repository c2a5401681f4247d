/*
 * Joins the encoder to the show's own loader: one function makes the file's bytes, the other loads
 * such bytes in a simulated machine and compares the result with the frame.
 */
#include "convert/pcx_file.h"

#include <cstring>

#include "convert/pcx_encode.h"
#include "pc/pc.h"
#include "pcx/pcx.h"
#include "screen/screen.h"
#include "show/show.h"
#include "sim/machine.h"

namespace convert {

std::vector<uint8_t> EncodePcx(const uint8_t* frame, const uint8_t* palette) {
  return BuildPcx(PcxHeaderFields{}, EncodeRows(frame, PictureSize, screen::kFrameWidth),
                  std::vector<uint8_t>(palette, palette + screen::kDacBytes), PaletteMarker);
}

bool LoadsAsFrame(const std::vector<uint8_t>& file, const uint8_t* frame) {
  sim::Machine machine;
  machine.files().Hold(PictureFileName, file);
  bool same = false;
  int result = -1;
  try {
    machine.Run([&] {
      const pc::Block picture = pc::AllocateBlock(PictureSize);
      Palette colors;
      result = LoadPcx(PictureFileName, picture, colors);
      // Compared while the block is still allocated; the outcome leaves the lambda through same.
      same = std::memcmp(picture.bytes, frame, PictureSize) == 0;
      pc::ReleaseBlock(picture, PictureSize);
    });
  } catch (const sim::Fault&) {
    return false;
  }
  // Anything the machine put out also counts as a failure, even when the load gave 0.
  return result == 0 && same && machine.output().empty();
}

}  // namespace convert
