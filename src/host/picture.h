// The picture of the host programs: the program itself always opens pics.d
// in its current directory; a file named on the command line stands for it.
#pragma once

#include <string>

namespace host {

// The name the program opens (the modules' own constant).
inline constexpr const char* kPictureName = "pics.d";

}  // namespace host
