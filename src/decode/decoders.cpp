/*
 * Turns a reason for not reading a picture into a thrown Refusal, taking names and size limits
 * from the format's entry so that decoders share them.
 */
#include "decode/decoders.h"

namespace decode {

void Refuse(const std::string& reason) { throw Refusal{reason}; }

void RefuseTruncated(FormatId format) {
  Refuse(std::string("the ") + FormatById(format).name +
         " ends early, before its last pixel (a picture cut short is not read)");
}

void CheckSize(FormatId format, int64_t width, int64_t height) {
  const std::string reason = SizeRefusal(FormatById(format), width, height);
  if (!reason.empty()) Refuse(reason);
}

}  // namespace decode
