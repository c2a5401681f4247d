// The formats of kFormats, each known by its signature (TGA, which has
// none, by its name), for a front-end that must tell a PCX, which the show
// loads itself, from a picture that must be converted first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace decode {

struct Format {
  const char* name;       // as users know it, and as kFormats names it: "PNG", "JPEG"
  const char* extension;  // the usual ending of its files, without the dot
};

// The formats of kFormats, in its order.
const std::vector<Format>& Formats();

// The name of the format of a file's bytes, by its signature; TGA only for
// a path that ends in .tga. Null for a file of no format of the list.
const char* FormatOf(const std::vector<uint8_t>& bytes, const std::string& path);

inline constexpr const char kPcxName[] = "PCX";

}  // namespace decode
