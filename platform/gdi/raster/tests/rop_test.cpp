/*
 * Checks the raster operations against ByTable, a slow reference that looks up each bit in the
 * code itself. Fixed values, random words for all 256 codes, the usage flags and the binary mixes
 * are covered in turn.
 */
#include "platform/gdi/raster/rop.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qv::raster::Rop3;

// Bit by bit from the truth table, the rule every generated operation must follow.
std::uint32_t ByTable(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit) {
    // For P = 1, S = 0, D = 1 the index is 5, so bit 5 of the code is the answer.
    unsigned index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    r |= ((code >> index) & 1u) << bit;
  }
  return r;
}

TEST(RopTest, KnownCodesGiveTheirValues) {
  // Each byte of these three holds all eight combinations of P, S and D, so every bit of a code
  // shows in the result. With 0xB8 a byte comes out as 0x53.
  const std::uint32_t p = 0x555555, s = 0x0F0F0F, d = 0x333333;
  struct Case {
    std::uint8_t code;
    std::uint32_t expected;
  };
  const Case cases[] = {{0xCC, 0x0F0F0F}, {0xEE, 0x3F3F3F}, {0x88, 0x030303}, {0x33, 0xF0F0F0},
                        {0xBB, 0xF3F3F3}, {0x5A, 0x666666}, {0x55, 0xCCCCCC}, {0xB8, 0x535353},
                        {0xE2, 0x353535}, {0xCA, 0x272727}};
  // The top byte is masked off because P, S and D are all 0 there, and a code with bit 0 set, such
  // as 0x33, answers 1 for that.
  for (const Case& c : cases)
    EXPECT_EQ(Rop3(c.code, p, s, d) & 0xFFFFFF, c.expected) << "code 0x" << std::hex << int{c.code};
}

TEST(RopTest, EveryCodeFollowsItsTruthTableInRowsAndSingly) {
  // The fixed seed makes a failure repeat with the same words.
  std::mt19937 random(7);
  for (int code = 0; code < 256; ++code) {
    std::uint32_t p[16], s[16], d[16], expected[16];
    for (int i = 0; i < 16; ++i) {
      p[i] = random();
      s[i] = random();
      d[i] = random();
      expected[i] = ByTable(static_cast<std::uint8_t>(code), p[i], s[i], d[i]);
      ASSERT_EQ(Rop3(static_cast<std::uint8_t>(code), p[i], s[i], d[i]), expected[i]) << "code " << code;
    }
    // The row overwrites d, which is why the expected words were worked out first. The order of
    // operands here is d, s, p, the reverse of Rop3's.
    qv::raster::RopRow(static_cast<std::uint8_t>(code))(d, s, p, 16);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(d[i], expected[i]) << "row of code " << code;
  }
}

TEST(RopTest, UsageFlagsFollowTheTable) {
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    bool s = false, p = false, d = false;
    for (std::uint32_t v = 0; v < 8; ++v) {
      // Each of the eight combinations fills whole words. An operand counts as used when flipping
      // it changes the answer for at least one of them.
      std::uint32_t bits[3] = {(v & 4) ? ~0u : 0u, (v & 2) ? ~0u : 0u, (v & 1) ? ~0u : 0u};
      std::uint32_t r = ByTable(c, bits[0], bits[1], bits[2]);
      p |= r != ByTable(c, ~bits[0], bits[1], bits[2]);
      s |= r != ByTable(c, bits[0], ~bits[1], bits[2]);
      d |= r != ByTable(c, bits[0], bits[1], ~bits[2]);
    }
    EXPECT_EQ(qv::raster::RopUsesPattern(c), p) << code;
    EXPECT_EQ(qv::raster::RopUsesSource(c), s) << code;
    EXPECT_EQ(qv::raster::RopUsesDest(c), d) << code;
  }
}

TEST(RopTest, BinaryMixesMapToTheirTernaryCodes) {
  // R2_BLACK, R2_NOTMERGEPEN, R2_NOT, R2_XORPEN, R2_NOP, R2_COPYPEN, R2_MERGEPEN, R2_WHITE.
  struct Case {
    int mix;
    std::uint8_t code;
  };
  // Mix 7 has the table 6 (binary 0110), true where P and D differ; repeated for both values of S,
  // that is 0x5A.
  const Case cases[] = {{1, 0x00}, {2, 0x05}, {6, 0x55}, {7, 0x5A}, {11, 0xAA}, {13, 0xF0}, {15, 0xFA}, {16, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(qv::raster::Rop3OfMix(c.mix), c.code) << c.mix;
  // A mix out of range answers the same 0 as R2_BLACK, so the result alone does not tell them
  // apart.
  EXPECT_EQ(qv::raster::Rop3OfMix(0), 0);
  EXPECT_EQ(qv::raster::Rop3OfMix(17), 0);
}

}  // namespace
