/*
 * Checks the conversions, the rounding and the text of CLengthUnit against worked values, then its
 * two kinds of refusal. The table cases enter a length in one unit and may print it in another, so
 * both the stored readings and the output path are covered. Unknown codes and oversized lengths
 * must throw different exception types.
 */
#include "ui/specialpages/units/length_unit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qvpf {
namespace {

// The buffer has exactly kFormatSize characters because Format writes its last one
// unconditionally.
std::string Text(const CLengthUnit& length, int decimals, int unit) {
  char out[CLengthUnit::kFormatSize];
  EXPECT_TRUE(length.Format(out, decimals, unit));
  return out;
}

TEST(LengthUnitTest, ConvertsRoundsAndFormats) {
  struct Case {
    const char* name;
    std::uint32_t value;
    int unit;
    char separator;
    std::uint32_t micrometres, inchUnits;
    int decimals, outUnit;
    const char* text;
  } cases[] = {
      {"210 mm to one decimal", 210, 1, '.', 210000, 826771, 1, 1, "210.0"},
      {"210 mm to whole millimetres", 210, 1, '.', 210000, 826771, 0, 1, "210"},
      {"one inch in millimetres", 100000, 2, '.', 25400, 100000, 2, 1, "25.40"},
      {"a quarter inch rounds up", 25000, 2, '.', 6350, 25000, 1, 1, "6.4"},
      {"72 points are an inch", 7200000, 3, '.', 25400, 100000, 2, 2, "1.00"},
      {"in points", 100000, 2, '.', 25400, 100000, 1, 3, "72.0"},
      {"a comma", 210, 1, ',', 210000, 826771, 1, 1, "210,0"},
      {"micrometres are never rounded", 1234, 0, '.', 1234, 4858, 2, 0, "1234"},
      {"more decimals than millimetres have", 210, 1, '.', 210000, 826771, 5, 1, "210.000"},
      {"more decimals than inch units have", 100000, 2, '.', 25400, 100000, 6, 2, "1.00000"},
  };
  for (const Case& c : cases) {
    // Names the failing row, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    const CLengthUnit length(c.value, c.unit, c.separator);
    EXPECT_EQ(length.Micrometres(), c.micrometres);
    EXPECT_EQ(length.InchUnits(), c.inchUnits);
    EXPECT_EQ(Text(length, c.decimals, c.outUnit), c.text);
  }
  const CLengthUnit mm(210, 1, '.');
  // The rounding half is visible before truncation: no decimals in millimetres drops 3 digits, so
  // 500 is added to 210000.
  EXPECT_EQ(mm.GetRounded(0, 1), 210500u);
  EXPECT_EQ(CLengthUnit::GetIntegerPart(mm.GetRounded(0, 1), 1), 210u);
  EXPECT_EQ(CLengthUnit::GetFractionDigits(123456, 2, 2), 23u);
}

TEST(LengthUnitTest, WithoutRoundingTheStoredValueIsGiven) {
  CLengthUnit length(25000, 2, '.');
  length.SetRounding(false);
  EXPECT_EQ(length.GetRounded(1, 1), 6350u);
  EXPECT_EQ(length.GetRounded(0, 2), 25000u);
  // The same 6350 micrometres print 6.4 with rounding on; here the last digit is simply cut.
  EXPECT_EQ(Text(length, 1, 1), "6.3");
}

TEST(LengthUnitTest, UnknownUnitsThrow) {
  for (int unit : {4, -1}) {
    SCOPED_TRACE(unit);
    try {
      CLengthUnit length(1, unit, '.');
      // Reached only if the constructor accepted the code; it fails the test and leaves it at
      // once.
      FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Unknown aUnit(%d).\n");
    }
    // A valid length is needed here, so that the throw comes from the output unit and not from
    // construction.
    const CLengthUnit length(1, 1, '.');
    EXPECT_THROW(length.GetRounded(1, unit), std::invalid_argument);
  }
}

TEST(LengthUnitTest, LengthsAUnitCannotHoldAreRefusedNotWrapped) {
  struct Case {
    std::uint32_t value;
    int unit;
    bool fits;
  };
  const Case cases[] = {
      {5000000, 1, false},      // 5 km: 5e9 micrometres
      {4294967295u, 0, false},  // inch units 4.2 times as many
      {4294967295u, 2, false},  // point units 72 times as many
      {4294967295u, 3, false},  // rounded in point units it would pass 32 bits
      {4294900000u, 3, true},   // 1/100000 point: 15 m
      {15000, 1, true},         // 15 m in millimetres
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " unit " << c.unit);
    if (c.fits) {
      const CLengthUnit length(c.value, c.unit, '.');
      // Point units are 72 times the inch units plus the rounding half, so a sum that wrapped past
      // 32 bits would come out small and fail this. For 4294900000 the sum is 4294949936, just
      // under the limit.
      EXPECT_GE(length.GetRounded(0, 3), length.InchUnits());
    } else {
      // The constructor itself must throw, so no object with a wrapped length ever exists.
      EXPECT_THROW(CLengthUnit(c.value, c.unit, '.'), std::out_of_range);
    }
  }
}

}  // namespace
}  // namespace Qvpf
