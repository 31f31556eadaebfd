// Fixed-point texts: whole part, separator, the digits truncated; the sign kept.
#include "ui/controls/format_decimal_value.h"

#include <gtest/gtest.h>

#include <climits>

namespace Qvpf {
namespace {

TEST(FormatDecimalValueTest, DividesAndWritesTheAskedDigits) {
  struct Case {
    long long value;
    int divisor;
    int digits;
    const char16_t* separator;
    const char16_t* text;
  };
  const Case cases[] = {
      {1285, 10, 1, u".", u"128.5"},
      {185, 10, 1, u",", u"18,5"},
      {506, 100, 2, u".", u"5.06"},
      {7, 100, 2, u".", u"0.07"},
      {0, 10, 1, u".", u"0.0"},
      {-15, 10, 1, u".", u"-1.5"},
      {-5, 100, 2, u".", u"-0.05"},
      // Digits finer than the divisor are zeros; coarser ones are cut, not rounded.
      {185, 10, 2, u".", u"18.50"},
      {1299, 100, 1, u".", u"12.9"},
      {42, 10, 0, u".", u"4"},
      // A divisor below 1 divides by 1; a separator of more than one character is written whole.
      {42, 0, 1, u" . ", u"42 . 0"},
      {LLONG_MIN, 10, 1, u".", u"-922337203685477580.8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDecimalValue(c.value, c.divisor, c.digits, c.separator), c.text) << c.value << "/" << c.divisor;
}

}  // namespace
}  // namespace Qvpf
