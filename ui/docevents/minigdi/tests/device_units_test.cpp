/*
 * Checks how real values and micrometres become whole device units: where they truncate, round or
 * stop at the end of the range, and that NaN gives 0.
 */
#include "ui/docevents/minigdi/device_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Qvpf {
namespace {

// 2147483647.9 and -2147483648.9 still truncate into range; 2147483648.0 is the first value held
// at the upper end. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit
// an int literal.
TEST(DeviceUnitsTest, ValuesTruncateTowardZeroAndHoldAtTheRangesEnds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    std::int32_t whole;
  } cases[] = {{2.9, 2},           {-2.9, -2},          {0.0, 0},           {2147483647.9, 2147483647},
               {2147483648.0, 2147483647}, {1e300, 2147483647}, {kInf, 2147483647}, {-2147483648.9, -2147483647 - 1},
               {-1e300, -2147483647 - 1},  {-kInf, -2147483647 - 1}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(TruncateToInt(c.value), c.whole) << c.value;
}

TEST(DeviceUnitsTest, GdiCoordinatesStayWithin27Bits) {
  EXPECT_EQ(ToGdiCoordinate(1e30), 0x7FFFFFF);
  EXPECT_EQ(ToGdiCoordinate(-1e30), -0x7FFFFFF);
  EXPECT_EQ(ToGdiCoordinate(-4960.7), -4960);
  EXPECT_EQ(ToGdiCoordinate(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(DeviceUnitsTest, MicrometresBecomeRoundedPixelsWithoutOverflowingOnTheWay) {
  EXPECT_EQ(MicrometresToPixels(210000, 600), 4961);  // A4's width: 4960.6
  // 4233 x 96 / 25400 is 15.9987: rounding gives 16 where truncation would give 15.
  EXPECT_EQ(MicrometresToPixels(4233, 96), 16);
  EXPECT_EQ(MicrometresToPixels(0, 600), 0);
  // A paper description of 2 km at 600 dpi: the product of the two overflows 32 bits, the pixels do not.
  EXPECT_EQ(MicrometresToPixels(2000000000, 600), 47244094);
  // About 1.8e14 pixels, held at the top of the range.
  EXPECT_EQ(MicrometresToPixels(2147483647, 2147483647), 2147483647);
  EXPECT_EQ(MicrometresToPixels(-2147483647 - 1, 2147483647), -2147483647 - 1);
}

}  // namespace
}  // namespace Qvpf
