/*
 * Builds and reads short texts character by character. Case and digit tests compare plain
 * character ranges, so they do not depend on the locale. The digit tables and HexDigitValue serve
 * the hexadecimal and URL functions, and FoldAscii serves the comparison on which the extension
 * check rests. Nothing is kept between calls, so the functions can be used in any order.
 */
#include "framework/description/support/text_format.h"

#include <cstdarg>

#include "platform/base/wformat.h"

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Takes an int so that both bytes and UTF-16 units fit. Callers must test for -1 before they use
// the value as a digit.
int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

std::u16string Qvpf::EncodeHexW(std::u16string_view text) {
  std::u16string hex;
  hex.reserve(text.size() * 4);
  for (char16_t unit : text) {
    // The highest digit goes first, so 'A' (0x0041) gives "0041".
    for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(static_cast<char16_t>(kLowerHex[(unit >> shift) & 0xF]));
  }
  return hex;
}

std::u16string Qvpf::DecodeHexW(std::u16string_view hex) {
  std::u16string text;
  if (hex.size() % 4 != 0) return text;
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const int digit = HexDigitValue(hex[i + j]);
      if (digit < 0) return text;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}

std::string Qvpf::BytesToHexA(const void* bytes, std::size_t count) {
  std::string hex;
  if (!bytes) return hex;
  hex.reserve(count * 2);
  // Unsigned bytes keep the table index within 0 to 15; a signed 0xF0 would shift to a negative
  // index.
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    hex.push_back(kLowerHex[p[i] >> 4]);
    hex.push_back(kLowerHex[p[i] & 0xF]);
  }
  return hex;
}

HRESULT Qvpf::HexToBytesA(std::string_view hex, BYTE* buffer, DWORD* size) {
  if (!size) return E_FAIL;
  // Bytes are collected here first, so a bad digit fails before the caller's buffer or size
  // changes.
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // Each piece is read as a base-16 number up to its first non-digit; only its low byte counts.
    const int high = HexDigitValue(static_cast<unsigned char>(hex[i]));
    if (high < 0) return E_FAIL;
    int value = high;
    if (i + 1 < hex.size()) {
      const int low = HexDigitValue(static_cast<unsigned char>(hex[i + 1]));
      // A non-digit in second place is dropped with its piece, so "4G5" gives the bytes 0x04 and
      // 0x05.
      if (low >= 0) value = value * 16 + low;
    }
    bytes.push_back(static_cast<char>(value & 0xFF));
  }
  const auto needed = static_cast<DWORD>(bytes.size());
  // An empty text needs no buffer and succeeds with size 0. For other texts a null buffer counts
  // as too small, which lets a caller ask for the needed count.
  if (*size < needed || (needed > 0 && !buffer)) {
    *size = needed;
    return E_OUTOFMEMORY;
  }
  for (DWORD i = 0; i < needed; ++i) buffer[i] = static_cast<BYTE>(bytes[i]);
  *size = needed;
  return S_OK;
}

std::u16string Qvpf::StripAccelerator(std::u16string_view label) {
  // First the "(&x)" groups that some languages append to a label.
  std::u16string withoutGroups;
  // Groups must go before single ampersands: the second pass alone would turn "Print(&P)" into
  // "Print(P)" instead of "Print".
  for (std::size_t i = 0; i < label.size();) {
    if (i + 3 < label.size() && label[i] == u'(' && label[i + 1] == u'&' && label[i + 3] == u')') {
      i += 4;
      continue;
    }
    withoutGroups.push_back(label[i++]);
  }
  std::u16string result;
  for (std::size_t i = 0; i < withoutGroups.size(); ++i) {
    if (withoutGroups[i] != u'&') {
      result.push_back(withoutGroups[i]);
    } else if (i + 1 < withoutGroups.size() && withoutGroups[i + 1] == u'&') {
      result.push_back(u'&');
      // Consuming both makes "&&&&" two ampersands; without the skip the second would pair with
      // the third and give three.
      ++i;
    }
  }
  return result;
}

std::string Qvpf::UrlEncodeA(std::string_view text) {
  std::string encoded;
  // The unsigned type keeps both digit indexes valid above 0x7F: byte 0xE9 becomes "%E9".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      encoded.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      encoded.push_back('+');
    } else {
      encoded.push_back('%');
      encoded.push_back(kUpperHex[c >> 4]);
      encoded.push_back(kUpperHex[c & 0xF]);
    }
  }
  return encoded;
}

std::string Qvpf::ToUpperAsciiA(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string Qvpf::IntToStringA(int value) { return std::to_string(value); }

// Tells equal from different only. The 1 gives no order, so this cannot drive a sort.
int Qvpf::CompareNoCaseAsciiW(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return 1;
  }
  return 0;
}

const WCHAR* Qvpf::NextMultiSzEntry(const WCHAR* entry) {
  if (!entry || *entry == 0) return entry;
  while (*entry != 0) ++entry;
  return entry + 1;
}

bool Qvpf::HasExtensionW(std::u16string_view name, std::u16string_view extension) {
  const auto dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  // The compared part includes its dot: "a.tar.gz" matches ".gz", but neither "gz" nor ".tar.gz".
  return CompareNoCaseAsciiW(name.substr(dot), extension) == 0;
}

namespace Qvpf {

bool FormatTraceText(const char16_t* format, ...) {
  constexpr std::size_t kTraceBuffer = 262;
  constexpr int kTraceLimit = 260;
  if (!format) return false;
  char16_t buffer[kTraceBuffer] = {};
  va_list args;
  va_start(args, format);
  // Lengths 260 to 262 fit the buffer but still answer false, because the limit below is stricter
  // than the buffer.
  const int length = _vsnwprintf(buffer, kTraceBuffer, format, args);
  va_end(args);
  return length >= 0 && length < kTraceLimit;
}

}  // namespace Qvpf
