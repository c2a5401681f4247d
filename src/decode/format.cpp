/*
 * Answers questions about the format table and words its limits for people. The functions keep no
 * state and read the rows afresh through Formats(), whose order decides both the guess and the
 * lists. SizeRefusal and FormatsHelp share LimitsText, so a refusal and the help state a limit
 * alike.
 */
#include "decode/format.h"

#include <stdexcept>

#include "host/path_name.h"

namespace decode {
namespace {

std::string LimitsText(const SizeLimits& limits) {
  // The division drops the remainder: 2,500,000 pixels reads as 2 megapixels.
  return std::to_string(limits.pixels / 1'000'000) + " megapixels and " +
         std::to_string(limits.side) + " pixels a side";
}

}  // namespace

const Format& FormatById(FormatId id) {
  for (const Format& f : Formats()) {
    if (f.id == id) return f;
  }
  throw std::logic_error("a format id with no row in the table");
}

const Format* GuessFormat(const std::vector<uint8_t>& bytes, const std::string& path) {
  for (const Format& f : Formats()) {
    const std::string ending = "." + std::string(f.extension);
    // The first match wins, so a file named x.tga that begins with "BM" is a BMP: that row comes
    // before TGA's.
    if (f.signature != nullptr ? f.signature(bytes)
                               : !bytes.empty() && host::HasSuffix(path, ending.c_str())) {
      return &f;
    }
  }
  return nullptr;
}

std::string SizeRefusal(const Format& format, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1) return std::string("a ") + format.name + " of no pixels (" + size + ")";
  // The sides are tested first, which keeps both factors within int and the 64-bit product from
  // overflowing.
  if (width > format.limits.side || height > format.limits.side ||
      width * height > format.limits.pixels) {
    return std::string("a ") + format.name + " of " + size + " pixels, over the limit of " +
           LimitsText(format.limits);
  }
  return "";
}

std::string FormatNames() {
  std::string list;
  const auto formats = Formats();
  for (size_t i = 0; i < formats.size(); ++i) {
    const Format& f = formats[i];
    // Three names give "A, B and C", two give "A and B".
    if (i > 0) list += i + 1 == formats.size() ? " and " : ", ";
    list += f.name;
    std::string notes = f.note != nullptr ? f.note : "";
    if (f.signature == nullptr) {
      notes += (notes.empty() ? "named *." : ", named *.") + std::string(f.extension);
    }
    if (!notes.empty()) list += " (" + notes + ")";
  }
  return list;
}

std::string FormatsHelp() {
  const auto formats = Formats();
  // The first row's limits stand for the whole table, which must not be empty; only rows that
  // differ are listed apart.
  const SizeLimits& most = formats.front().limits;
  std::string others;
  for (const Format& f : formats) {
    if (f.limits.pixels != most.pixels || f.limits.side != most.side) {
      others += std::string(others.empty() ? " (" : "; ") + "a " + f.name + " at most " +
                LimitsText(f.limits);
    }
  }
  if (!others.empty()) others += ")";
  return "Formats: " + FormatNames() + ";\nat most " + LimitsText(most) + others +
         ". A file cut short is refused.\n";
}

}  // namespace decode
