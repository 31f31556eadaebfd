#include "framework/description/support/length_units.h"

#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"

using Qvpf::HundredthInchToTenthMm;
using Qvpf::PointsToTenthMm;
using Qvpf::PointsToTenthMmOptRound;
using Qvpf::TenthMmToHundredthInch;
using Qvpf::TenthMmToPoints;
using Qvpf::TenthMmToPointsOptRound;

namespace {

class LengthUnitsTest : public qv::test::MachineTest {};

TEST_F(LengthUnitsTest, ConvertsMagnitudeAndKeepsTheSign) {
  struct Case {
    int (*convert)(int);
    int in;
    int out;
  };
  const Case cases[] = {
      {TenthMmToHundredthInch, 2100, 827},
      {TenthMmToHundredthInch, -2100, -827},
      {TenthMmToHundredthInch, 0, 0},
      {HundredthInchToTenthMm, 850, 2159},
      {HundredthInchToTenthMm, -1100, -2794},
      {PointsToTenthMm, 72, 254},
      {PointsToTenthMm, 12, 42},
      {TenthMmToPoints, 254, 72},
      {TenthMmToPoints, -2970, -842},
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
}

TEST_F(LengthUnitsTest, OptionalRoundingAddsHalfAUnit) {
  EXPECT_EQ(TenthMmToPointsOptRound(100, true), 28);   // 283.46 / 10
  EXPECT_EQ(TenthMmToPointsOptRound(105, false), 29);  // 297.6 truncated
  EXPECT_EQ(TenthMmToPointsOptRound(105, true), 30);
  EXPECT_EQ(PointsToTenthMmOptRound(10, false), 35);
  EXPECT_EQ(PointsToTenthMmOptRound(10, true), 35);
  EXPECT_EQ(PointsToTenthMmOptRound(-11, true), -39);
}

TEST_F(LengthUnitsTest, LargeLengthsDoNotOverflow) {
  // The intermediate products exceed 32 bits; the results do not.
  EXPECT_EQ(TenthMmToHundredthInch(30000), 11811);
  EXPECT_EQ(TenthMmToHundredthInch(2147483647), 845466003);
  EXPECT_EQ(HundredthInchToTenthMm(100000000), 254000000);
}

}  // namespace
