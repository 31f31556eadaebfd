/*
 * Checks the PackBits packer against fixed byte sequences, then packs and unpacks random bitmaps,
 * then feeds the unpacker malformed streams. The fixed cases pin the exact packet choice, which a
 * round trip alone would not notice.
 */
#include "platform/outside/packbits/packbits.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pack(const Bytes& row) {
  Bytes out;
  qv::packbits::PackRow(row, out);
  return out;
}

TEST(PackBitsTest, PacksTheDocumentedForms) {
  struct Case {
    const char* what;
    Bytes row, packed;
  };
  // Repeat headers are 257 minus the run: 16 zeros give 0xF1. The run of 130 splits into 128 and
  // 2, hence 0x81 and 0xFF.
  const Case cases[] = {
      {"sixteen zeros", Bytes(16, 0), {0xF1, 0x00}},
      {"eight different bytes", {1, 2, 3, 4, 5, 6, 7, 8}, {0x07, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"a pair inside a literal stays literal", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
      {"a run inside a literal splits it", {1, 5, 5, 5, 2}, {0x00, 1, 0xFE, 5, 0x00, 2}},
      {"a run longer than a packet", Bytes(130, 9), {0x81, 9, 0xFF, 9}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Pack(c.row), c.packed) << c.what;
  Bytes longLiteral(200);
  for (std::size_t i = 0; i < longLiteral.size(); ++i) longLiteral[i] = static_cast<std::uint8_t>(i);
  Bytes packed = Pack(longLiteral);
  // 200 bytes without a run split into literals of 128 and 72, each with a header byte. The second
  // header stands at 1 + 128 = 129 and holds 72 - 1 = 71.
  ASSERT_EQ(packed.size(), 202u);
  EXPECT_EQ(packed[0], 127);
  EXPECT_EQ(packed[129], 71);
}

TEST(PackBitsTest, RandomRowsRoundTripRowByRow) {
  // The fixed seed makes a failing trial repeatable.
  std::mt19937 random(75);
  for (int trial = 0; trial < 50; ++trial) {
    std::size_t rowBytes = 1 + random() % 300, rows = 1 + random() % 8;
    Bytes bitmap(rowBytes * rows), packed;
    // Short alphabets make runs; wide ones literals.
    unsigned alphabet = 1 + random() % 256;
    for (auto& b : bitmap) b = static_cast<std::uint8_t>(random() % alphabet);
    for (std::size_t r = 0; r < rows; ++r)
      qv::packbits::PackRow(std::span(bitmap).subspan(r * rowBytes, rowBytes), packed);
    Bytes unpacked;
    ASSERT_TRUE(qv::packbits::UnpackRows(packed, rowBytes, rows, unpacked)) << trial;
    EXPECT_EQ(unpacked, bitmap) << trial;
  }
}

TEST(PackBitsTest, BrokenDataIsRefused) {
  struct Case {
    const char* what;
    Bytes packed;
    std::size_t rowBytes, rows;
  };
  // 0xFC asks for 5 copies: two rows of 3 could hold them, but a packet may not leave its row.
  const Case cases[] = {
      {"a literal past the data", {0x05, 1, 2}, 6, 1},
      {"a repeat without its byte", {0xFE}, 3, 1},
      {"a packet across the row's end", {0xFC, 7}, 3, 2},
      {"data left over", {0x00, 1, 0x00, 2}, 1, 1},
      {"rows missing", {0x00, 1}, 1, 2},
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_FALSE(qv::packbits::UnpackRows(c.packed, c.rowBytes, c.rows, out)) << c.what;
  }
  Bytes out;
  // The skipped 0x80 is followed by a literal of one byte, 4.
  EXPECT_TRUE(qv::packbits::UnpackRows(Bytes{0x80, 0x00, 4}, 1, 1, out)) << "-128 is no operation";
  EXPECT_EQ(out, Bytes{4});
}

}  // namespace
