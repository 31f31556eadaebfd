#include "framework/description/support/number_parse.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

bool Qvpf::ParseUnsignedDecimalA(const char* text, unsigned* value) {
  if (!value) return false;
  unsigned long long result = 0;
  if (text) {
    for (const char* p = text; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      result = result * 10 + static_cast<unsigned>(*p - '0');
      if (result > UINT_MAX) return false;
    }
  }
  *value = static_cast<unsigned>(result);
  return true;
}

bool Qvpf::ParseSignedDecimalA(const char* text, int* value) {
  if (!value) return false;
  if (!text) {
    *value = 0;
    return true;
  }
  if (*text == '-') {
    const char* p = text + 1;
    while (*p == '0') ++p;
    int result = 0;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      const int digit = *p - '0';
      // Accumulated negatively, so that the smallest int is reachable.
      if (result < (INT_MIN + digit) / 10) return false;
      result = result * 10 - digit;
    }
    *value = result;
    return true;
  }
  unsigned magnitude = 0;
  if (!ParseUnsignedDecimalA(text, &magnitude) || magnitude > static_cast<unsigned>(INT_MAX)) return false;
  *value = static_cast<int>(magnitude);
  return true;
}

bool Qvpf::ParseHexDigitsA(const char* text, unsigned* value) {
  if (!value) return false;
  unsigned result = 0;
  int count = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (++count > 8) return false;
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (*p >= 'a' && *p <= 'f') {
      digit = *p - 'a' + 10;
    } else if (*p >= 'A' && *p <= 'F') {
      digit = *p - 'A' + 10;
    } else {
      return false;
    }
    result = result * 16 + static_cast<unsigned>(digit);
  }
  *value = result;
  return true;
}

namespace {

bool IsHexForm(const char* text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != 0; }

}  // namespace

bool Qvpf::TryParseNumberA(const char* text, int* value) {
  if (!text || !value) return false;
  if (IsHexForm(text)) {
    unsigned bits = 0;
    if (!ParseHexDigitsA(text + 2, &bits)) return false;
    *value = static_cast<int>(bits);
    return true;
  }
  return ParseSignedDecimalA(text, value);
}

bool Qvpf::TryParseUnsignedNumberA(const char* text, unsigned* value) {
  if (!text || !value) return false;
  if (IsHexForm(text)) return ParseHexDigitsA(text + 2, value);
  return ParseUnsignedDecimalA(text, value);
}

namespace {

// strtol as it behaves where long has 32 bits: the host's wider long is clamped to that range.
LONG StrtolThirtyTwo(const char* text, int base) {
  if (!text) return 0;
  const long long value = std::strtoll(text, nullptr, base);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

}  // namespace

LONG Qvpf::StringToNumberA(const std::string& text) {
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return StrtolThirtyTwo(text.c_str(), hex ? 16 : 10);
}

LONG Qvpf::AsciiToLongA(const char* text) { return StrtolThirtyTwo(text, 10); }
