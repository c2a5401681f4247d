#include "support/reports.h"

#include <cctype>

#include "pc/runerror.h"
#include "pcx/pcx.h"
#include "show/show.h"

namespace support {

std::string LoadFailureLine(int result) {
  // LoadResultText gives the message for LastLoadResult; the caller's
  // value is put back, so that no test sees a changed loader.
  const LoadResult kept = LastLoadResult;
  LastLoadResult = static_cast<LoadResult>(result);
  const std::string line = std::string(LoadFailurePrefix) + LoadResultText() + "\r\n";
  LastLoadResult = kept;
  return line;
}

bool IsRunErrorReport(const std::string& text, int code, uint16_t* segment,
                      uint16_t* offset) {
  if (code < 0 || code > 255) return false;
  // The report at a place whose digits occur nowhere else in it; the text
  // must match it everywhere but at the place, and there be hex digits.
  char buffer[pc::RunErrorReportSize];
  const uint16_t length =
      pc::FormatRunErrorReport(static_cast<uint8_t>(code), 0xABCD, 0xEF12, buffer);
  const std::string model(buffer, length);
  const size_t place = model.find("ABCD:EF12");
  if (place == std::string::npos || text.size() != model.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool in_place = i >= place && i < place + 9;
    if (!in_place || i == place + 4) {
      if (text[i] != model[i]) return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
               std::islower(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  auto hex = [&](size_t at) {
    return static_cast<uint16_t>(std::stoul(text.substr(at, 4), nullptr, 16));
  };
  if (segment != nullptr) *segment = hex(place);
  if (offset != nullptr) *offset = hex(place + 5);
  return true;
}

}  // namespace support
