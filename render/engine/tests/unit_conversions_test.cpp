// The unit conversions in single precision (where exact arithmetic answers one unit less) and the
// halftone pattern size by resolution.
#include <gtest/gtest.h>

#include "render/engine/render_engine.h"

namespace {

TEST(UnitConversionsTest, MultiplyThenDivideInSinglePrecision) {
  const struct {
    LONG (*convert)(LONG);
    LONG in, out;
  } cases[] = {
      {MicronsToInternalUnits, 14231, 10327},  // exact: 10326.99...
      {InternalUnitsToMicrons, 5801, 7994},    // exact: 7993.99...
      {MicronsToInternalUnits, 25400, 18432},
      {InternalUnitsToMicrons, 18432, 25400},
      {MicronsToInternalUnits, -25400, -18432},
      {MicronsToInternalUnits, 0, 0},
      {InternalUnitsToMicrons, 2147483647, 2147483647},  // beyond the range: its end, not overflow
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
  EXPECT_EQ(ScaleByInternalUnits(18432, 600), 600);
  EXPECT_EQ(ScaleByInternalUnits(156672, 600), 5100);  // a letter width at 600 dpi
}

TEST(UnitConversionsTest, HalftonePatternSizeFollowsTheSmallerResolution) {
  const struct {
    ULONG x, y;
    BOOL smaller;
    ULONG size;
  } cases[] = {
      {2400, 2400, FALSE, 15}, {2399, 2400, FALSE, 13}, {1800, 9600, FALSE, 13}, {1200, 1200, FALSE, 11},
      {900, 900, FALSE, 9},    {400, 600, FALSE, 7},    {180, 180, FALSE, 5},    {179, 600, FALSE, 3},
      {600, 600, TRUE, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(PickHalftonePatternSize(c.x, c.y, c.smaller), c.size) << c.x << "x" << c.y;
}

}  // namespace
