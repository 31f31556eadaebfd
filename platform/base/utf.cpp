#include "platform/base/utf.h"

#include <cstddef>
#include <cstdint>

namespace qv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i]; advances i. Returns false for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included) and skips one byte.
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  int extra;
  char32_t minimum;
  if (lead < 0x80) {
    cp = lead;
    ++i;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point of UTF-16 at text[i]; false for an unpaired surrogate.
bool DecodeUtf16(std::u16string_view text, std::size_t& i, char32_t& cp) {
  char16_t unit = text[i++];
  if (unit < 0xD800 || unit > 0xDFFF) {
    cp = unit;
    return true;
  }
  if (unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
    return true;
  }
  return false;
}

// Appends the run of ASCII that starts at text[i] in one step and advances i past it: most text is
// ASCII, and going code point by code point made the conversions show in every text-heavy path.
template <class In, class Out>
void AppendAsciiRun(In text, std::size_t& i, Out& out) {
  std::size_t end = i;
  while (end < text.size() && static_cast<std::uint32_t>(text[end]) < 0x80) ++end;
  out.append(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(end));
  i = end;
}

}  // namespace

bool TryUtf8ToUtf16(std::string_view text, std::u16string& out) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    AppendAsciiRun(text, i, result);
    if (i == text.size()) break;
    char32_t cp;
    if (!DecodeUtf8(text, i, cp)) return false;
    AppendUtf16(result, cp);
  }
  out = std::move(result);
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    AppendAsciiRun(text, i, result);
    if (i == text.size()) break;
    char32_t cp;
    AppendUtf16(result, DecodeUtf8(text, i, cp) ? cp : kReplacement);
  }
  return result;
}

bool TryUtf16ToUtf8(std::u16string_view text, std::string& out) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    AppendAsciiRun(text, i, result);
    if (i == text.size()) break;
    char32_t cp;
    if (!DecodeUtf16(text, i, cp)) return false;
    AppendUtf8(result, cp);
  }
  out = std::move(result);
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    AppendAsciiRun(text, i, result);
    if (i == text.size()) break;
    char32_t cp;
    AppendUtf8(result, DecodeUtf16(text, i, cp) ? cp : kReplacement);
  }
  return result;
}

}  // namespace qv
