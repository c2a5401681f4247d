// The formats read, in one table: each row names a format, tells its files
// by their signature (or, for a format with none, by their ending), holds
// its decoder and the size limits checked from its header. The guess, the
// decoder lookup, the size checks, the list in every --help and the
// refusal of any other file all come from the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/decode.h"

namespace decode {

enum class FormatId { kPng, kJpeg, kGif, kBmp, kWebp, kPcx, kTga };

// The largest picture of a format, checked from its header before any
// memory is taken for the pixels.
struct SizeLimits {
  int64_t pixels;
  int side;
};

// A decoder on a whole file in memory. Throws Refusal (decoders.h) for what
// is wrong with the picture.
using Decoder = Decoded (*)(const uint8_t* data, size_t size);

struct Format {
  FormatId id;
  const char* name;       // as users know it: "PNG", "JPEG"
  const char* extension;  // the usual ending of its files, without the dot
  const char* note;       // what the list of formats says beside the name, or null
  // Whether a file begins as this format's files do; null for a format
  // with no signature, which is known by its ending alone.
  bool (*signature)(const std::vector<uint8_t>& bytes);
  Decoder decoder;
  SizeLimits limits;
};

// The rows, in the order of the guess and of the lists (format_table.cpp).
std::span<const Format> Formats();

// The row of an id.
const Format& FormatById(FormatId id);

// The format of a file's bytes: the first row whose signature they begin
// with, or whose ending path has (in any case) when it has no signature
// and the file is not empty. Null for a file of no format of the table.
const Format* GuessFormat(const std::vector<uint8_t>& bytes, const std::string& path);

// Why a picture of width x height is refused by its format's size limits:
// no pixels, or over them. Empty when its size is read.
std::string SizeRefusal(const Format& format, int64_t width, int64_t height);

// The formats as a list for people: "PNG, JPEG, GIF (its first frame), ...
// and TGA (named *.tga)".
std::string FormatNames();

// The formats and their limits, for --help: a line ending in a newline.
std::string FormatsHelp();

}  // namespace decode
