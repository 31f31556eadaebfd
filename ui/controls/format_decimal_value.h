// A fixed-point number as text: the value divided by a divisor, with a given number of digits after
// the separator the caller passes (the user's "DecimalComma" text). The digits are truncated, not
// rounded, and a negative value keeps its minus sign: -15 / 10 with one digit is "-1.5".
#pragma once

#include <string>
#include <string_view>

namespace Qvpf {

// `divisor` below 1 counts as 1; `digits` is held within 0 to 3 (0 writes no separator).
std::u16string FormatDecimalValue(long long value, int divisor, int digits, std::u16string_view separator);

}  // namespace Qvpf
