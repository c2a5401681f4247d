// Typed text as the code page 437 characters that DOS delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/keys.h"

namespace keys {
namespace {

struct TextCase {
  const char* name;
  const char* utf8;
  // Empty where no character of the text is to come through.
  std::vector<uint8_t> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints a failing case by
// name, not as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text, IsCodePage437) {
  const TextCase& c = GetParam();
  uint8_t out[32];
  // The buffer starts uninitialised, so only the n bytes that MapText reports are compared.
  const size_t n = MapText(c.utf8, out, sizeof out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.expected);
}

// The euro sign has no place in code page 437 and is dropped while its neighbours stay: x, euro, y
// gives 78h 79h. In "\xC3z" the lead byte lacks its continuation; it alone goes and z survives.
// "\xF8" "a" is split because a is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Chars, Text,
    ::testing::Values(TextCase{"Letter", "a", {0x61}}, TextCase{"Capital", "Q", {0x51}},
                      TextCase{"Space", " ", {0x20}}, TextCase{"Tilde", "~", {0x7E}},
                      TextCase{"Several", "ab1", {0x61, 0x62, 0x31}},
                      TextCase{"EAcute", "\xC3\xA9", {0x82}},
                      TextCase{"CCedilla", "\xC3\x87", {0x80}},
                      TextCase{"SharpS", "\xC3\x9F", {0xE1}},
                      TextCase{"Pound", "\xC2\xA3", {0x9C}},
                      TextCase{"Degree", "\xC2\xB0", {0xF8}},
                      TextCase{"MixedWithMissing", "x\xE2\x82\xACy", {0x78, 0x79}},
                      TextCase{"Euro", "\xE2\x82\xAC", {}},
                      TextCase{"Delete", "\x7F", {}},
                      TextCase{"BrokenSequence", "\xC3z", {0x7A}},
                      TextCase{"NoLeadByte", "\xF8" "a\xFF" "b", {0x61, 0x62}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each range of lead bytes at both of its ends.
TEST(Text, Utf8LengthOfEachLeadByte) {
  const struct {
    uint8_t lead;
    // 0 marks a byte that cannot start a sequence: continuation bytes 80h to BFh, and F8h upwards.
    int length;
  } cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
      {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFC, 0}, {0xFF, 0},
  };
  for (const auto& c : cases) {
    // Without the int conversion the stream would print the byte as a character.
    EXPECT_EQ(Utf8Length(c.lead), c.length) << std::hex << int{c.lead};
  }
}

TEST(Text, StopsAtCapacity) {
  uint8_t out[2] = {0, 0};
  EXPECT_EQ(MapText("abc", out, 2), 2u);
  // The last slot holds text, not a terminator.
  EXPECT_EQ(out[1], 'b');
}

}  // namespace
}  // namespace keys
