// Strict number parsing for texts from description files, INI files and the registry: every
// character must belong to the number and a 32-bit overflow is an error, not a wrap.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

// Digits 0-9 only; false on any other character or on 32-bit overflow. Null or empty gives 0.
bool ParseUnsignedDecimalA(const char* text, unsigned* value);
// An optional leading '-' then digits; false when the value does not fit a signed 32-bit int.
// Null gives 0; '-' alone gives 0.
bool ParseSignedDecimalA(const char* text, int* value);
// 0-9, A-F, a-f only, at most 8 digits; empty gives 0.
bool ParseHexDigitsA(const char* text, unsigned* value);
// "0x..." or "0X..." (three characters at least) as hexadecimal, anything else as decimal.
bool TryParseNumberA(const char* text, int* value);
bool TryParseUnsignedNumberA(const char* text, unsigned* value);
// Lenient: base 16 after "0x"/"0X", else base 10, stopping at the first character that does not
// belong to the number; 0 when none does. Read as the C library's strtol does with a 32-bit long:
// a value beyond the range gives its nearest end ("0xFFFFFFFF" gives 2147483647).
LONG StringToNumberA(const std::string& text);
// The C library's atol with a 32-bit long: leading blanks and a sign, decimal digits up to the first
// other character, the nearest end of the range beyond it; 0 when no digit comes.
LONG AsciiToLongA(const char* text);

}  // namespace Qvpf
