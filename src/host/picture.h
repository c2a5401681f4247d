// The picture of the host programs: the program itself always opens pics.d
// in its current directory; a file named on the command line stands for it.
#pragma once

#include <string>

namespace host {

// The name the program opens (the modules' own constant).
inline constexpr const char* kPictureName = "pics.d";

// One line, without its line end, for standard error after a load that
// failed: which file was looked for (picture_file, or pics.d in the current
// directory when it is empty) and that picshow-convert makes one.
std::string LoadFailureHint(const std::string& program, const std::string& picture_file);

}  // namespace host
