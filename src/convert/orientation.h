// The EXIF orientation, which the decoders read with the pixels
// (decode::Decoded::orientation), applied to the decoded pixels so that the
// picture is upright.
#pragma once

#include "decode/decode.h"

namespace convert {

// Turns the decoded picture (RGBA or its one channel and, when it has
// them, its indices; and
// the picture's own size, which a reduced one keeps beside its own) the
// way its orientation says a viewer shows it: 2 mirrored left to right, 3
// turned half round, 4 mirrored top to bottom, 5 mirrored along the main
// diagonal, 6 turned a quarter clockwise, 7 mirrored along the other
// diagonal, 8 a quarter anticlockwise. 5 to 8 swap the width and the
// height. The picture's orientation is 1 after it: it is upright.
void TurnUpright(decode::Decoded& picture);

}  // namespace convert
