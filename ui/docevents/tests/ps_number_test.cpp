// PostScript numbers are written with a full stop and the digits asked for, whatever the locale.
#include "ui/docevents/ps_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(PsNumberTest, FixedNumbersKeepTheirFullStopAndDigits) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {1.0, 2, "1.00"},        {-1.0, 2, "-1.00"},  {72.0 / 600, 2, "0.12"}, {0.125, 3, "0.125"},
      {1234.5678, 1, "1234.6"}, {3.0, 0, "3"},       {1e300, 2, "0"},  // more than 64 characters
  };
  // The process's own numeric locale, where one with a decimal comma is at hand, changes nothing.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    if (!std::setlocale(LC_NUMERIC, locale)) continue;
    for (const Case& c : cases) EXPECT_EQ(Qvpf::PsFixed(c.value, c.decimals), c.text) << locale << " " << c.value;
  }
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
