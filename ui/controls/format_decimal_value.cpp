/*
 * Writes a scaled whole number as decimal text with integer arithmetic alone, so no floating-point
 * rounding can change a digit.
 */
#include "ui/controls/format_decimal_value.h"

#include <algorithm>
#include <string>

namespace Qvpf {

namespace {

std::u16string Digits(unsigned long long number, int width) {
  std::u16string text;
  // The body runs before the test so that 0 gives "0".
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + number % 10));
    number /= 10;
  } while (number != 0);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), u'0');
  return text;
}

}  // namespace

std::u16string FormatDecimalValue(long long value, int divisor, int digits, std::u16string_view separator) {
  const unsigned long long base = divisor < 1 ? 1ULL : static_cast<unsigned long long>(divisor);
  digits = std::clamp(digits, 0, 3);
  // The magnitude in unsigned arithmetic, so that the smallest value has one too.
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::u16string text = value < 0 ? u"-" : u"";
  text += Digits(magnitude / base, 1);
  if (digits == 0) return text;
  unsigned long long scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  text += separator;
  // Padding keeps zeros after the separator: 105 / 100 with two digits leaves 5 * 100 / 100 = 5,
  // written "05". The product fits 64 bits, as the remainder is below 2^31.
  text += Digits(magnitude % base * scale / base, digits);
  return text;
}

}  // namespace Qvpf
