// The run-length decoder through LoadPcx: runs and literals, the row
// stride and its shift when a run crosses a row's end, the row count, and
// the limits at which nothing may be written outside the picture or read
// past the compressed data.
#include <gtest/gtest.h>

#include <string>

#include "support/pcx_loader.h"

namespace pcxtest {
namespace {

// Bytes that a case expects at an offset of the picture; every other byte
// keeps the fill.
struct Span {
  size_t at;
  Bytes bytes;
};

struct DecodeCase {
  const char* name;
  fixture::PcxHeaderFields header;
  Bytes data;
  std::vector<Span> written;
};

fixture::PcxHeaderFields Rows(uint16_t ymin, uint16_t ymax, uint16_t bytes_per_line,
                              uint16_t xmax = 319) {
  fixture::PcxHeaderFields h;
  h.ymin = ymin;
  h.ymax = ymax;
  h.xmax = xmax;
  h.bytes_per_line = bytes_per_line;
  return h;
}

Bytes Run(uint8_t count, uint8_t value) { return {static_cast<uint8_t>(0xC0 + count), value}; }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Literals(size_t n, uint8_t first) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i % 64);
  return out;
}

// One literal per row with one byte per line: row r is the byte at r * 320.
DecodeCase RowCountCase(const char* name, uint16_t ymin, uint16_t ymax, int rows) {
  DecodeCase c{name, Rows(ymin, ymax, 1, 0), Literals(201, 1), {}};
  for (int r = 0; r < rows; ++r) c.written.push_back({size_t(r) * 320, {c.data[r]}});
  return c;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, WritesExactlyTheseBytes) {
  const DecodeCase& c = GetParam();
  Loader loader;
  loader.PutPicture(Pcx(c.header, c.data));
  const Outcome o = loader.Load();
  ASSERT_EQ(o.result, 0);
  Bytes want(PictureSize, kImageFill);
  for (const Span& s : c.written) std::copy(s.bytes.begin(), s.bytes.end(), want.begin() + s.at);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(o.image[i], want[i]) << "byte " << i;
  EXPECT_TRUE(o.guards_intact);
  EXPECT_EQ(o.colors, ScaledGrey());
}

fixture::PcxHeaderFields Encoding0() {
  fixture::PcxHeaderFields h = Rows(0, 0, 3);
  h.encoding = 0;
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    Items, DecodeTest,
    testing::Values(
        // A count of 0 writes nothing and still eats its value byte.
        DecodeCase{"Run192WritesNothing", Rows(0, 0, 1), {0xC0, 0x55, 0x07}, {{0, {7}}}},
        DecodeCase{"Run255Writes63", Rows(0, 0, 63), Run(63, 0x21), {{0, Bytes(63, 0x21)}}},
        DecodeCase{"Byte191IsAPixel", Rows(0, 0, 1), {0xBF}, {{0, {191}}}},
        DecodeCase{"Encoding0IsStillRunLength", Encoding0(), Run(3, 5), {{0, {5, 5, 5}}}},
        // Row 0 ends 3 bytes late, so row 1 starts at 323.
        DecodeCase{"RunCrossingTheRowEndShiftsTheNextRow", Rows(0, 1, 320),
                   Join({Literals(318, 1), Run(5, 9), Literals(320, 100)}),
                   {{0, Literals(318, 1)}, {318, Bytes(5, 9)}, {323, Literals(320, 100)}}},
        DecodeCase{"ShiftsAddUp", Rows(0, 2, 4),
                   Join({{1, 2}, Run(3, 9), {3, 4}, Run(3, 8), {5, 6}, Run(3, 7)}),
                   {{0, {1, 2, 9, 9, 9}}, {321, {3, 4, 8, 8, 8}}, {642, {5, 6, 7, 7, 7}}}},
        // At least one item per row, even with no bytes per line.
        DecodeCase{"BytesPerLineZero", Rows(0, 2, 0, 0), {1, 2, 3},
                   {{0, {1}}, {321, {2}}, {642, {3}}}},
        RowCountCase("Rows200", 0, 199, 200), RowCountCase("RowsCappedAt200", 0, 250, 200),
        RowCountCase("YminAboveYmaxPlusOneGives200", 10, 5, 200),
        RowCountCase("RowCountZeroGivesOneRow", 6, 5, 1), RowCountCase("OneRow", 5, 5, 1),
        RowCountCase("YminIsSubtracted", 3, 4, 2),
        // The data ends before the rows do: decoding stops there.
        DecodeCase{"DataRunsOut", Rows(0, 199, 320), {1, 2, 3}, {{0, {1, 2, 3}}}},
        // A run byte with its value byte missing: nothing is read past the
        // data (the block is exactly its size) and nothing is written for it.
        DecodeCase{"DataEndsInARunByte", Rows(0, 199, 320), {1, 2, 0xC5}, {{0, {1, 2}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows that reach past the picture: every byte inside is the last row's
// that wrote there, nothing lands outside (guards, and the address
// sanitizer in that build).
struct OverrunCase {
  const char* name;
  uint16_t bytes_per_line;
  Bytes row_items;  // one row; its runs' values are replaced by row + 1
  size_t row_start_step;  // where row r starts: r * step
};

class OverrunTest : public testing::TestWithParam<OverrunCase> {};

TEST_P(OverrunTest, NothingOutsideThePicture) {
  const OverrunCase& c = GetParam();
  Bytes data;
  for (int r = 0; r < 200; ++r) {
    Bytes row = c.row_items;
    for (size_t i = 1; i < row.size(); i += 2) row[i] = static_cast<uint8_t>(r + 1);
    data.insert(data.end(), row.begin(), row.end());
  }
  Loader loader;
  loader.PutPicture(Pcx(Rows(0, 199, c.bytes_per_line, 0), data));
  const Outcome o = loader.Load();
  ASSERT_EQ(o.result, 0);
  EXPECT_TRUE(o.guards_intact);
  for (size_t i = 0; i < PictureSize; ++i) {
    ASSERT_EQ(o.image[i], i / c.row_start_step + 1) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Overruns, OverrunTest,
    testing::Values(
        // 400 bytes a row at a stride of 320: rows overlap by 80 bytes and
        // the last one reaches 80 bytes past the picture.
        OverrunCase{"BytesPerLineOver320", 400,
                    Join({Run(63, 0), Run(63, 0), Run(63, 0), Run(63, 0), Run(63, 0), Run(63, 0),
                          Run(22, 0)}),
                    320},
        // Every row ends 58 bytes late: the rows run off the picture's end
        // after 170 of them.
        OverrunCase{"RunsCarryRowsPastTheEnd", 320,
                    Join({Run(63, 0), Run(63, 0), Run(63, 0), Run(63, 0), Run(63, 0), Run(63, 0)}),
                    378}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcxtest
