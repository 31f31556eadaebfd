#include "platform/base/wtext.h"

#include <cstdint>

namespace qv {

char16_t ToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F) ||
      (c >= 0xFF21 && c <= 0xFF3A))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  if (c == 0x178) return 0xFF;
  return c;
}

char16_t ToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
      (c >= 0xFF41 && c <= 0xFF5A))
    return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c == 0xFF) return 0x178;
  return c;
}

std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToUpper(c);
  return out;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToLower(c);
  return out;
}

std::size_t WLen(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

std::size_t WLen(const char16_t* text, std::size_t max) {
  if (!text) return 0;
  std::size_t n = 0;
  while (n < max && text[n] != u'\0') ++n;
  return n;
}

namespace {

char16_t Fold(char16_t c) { return ToLower(c); }
unsigned char Fold(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 0x20) : u;
}
char16_t Same(char16_t c) { return c; }
unsigned char Same(char c) { return static_cast<unsigned char>(c); }

template <class Char, bool kFold>
int Compare(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = kFold ? Fold(a[i]) : Same(a[i]);
    auto y = kFold ? Fold(b[i]) : Same(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class Char, bool kFold>
int CompareTerminated(const Char* a, const Char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return Compare<Char, kFold>(std::basic_string_view<Char>(a), std::basic_string_view<Char>(b));
}

template <class Char>
Char* CopyN(Char* dest, const Char* src, int max) {
  if (!dest || !src || max <= 0) return nullptr;
  int i = 0;
  for (; i < max - 1 && src[i] != 0; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

// Copies up to `limit` characters of src (stopping at its terminator) into dest[0..cchDest).
template <class Char>
HRESULT CopyBounded(Char* dest, std::size_t cchDest, const Char* src, std::size_t limit) {
  if (!dest || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  if (!src) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  std::size_t i = 0;
  while (i < limit && src[i] != 0) {
    if (i + 1 == cchDest) {
      dest[i] = 0;
      return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    dest[i] = src[i];
    ++i;
  }
  dest[i] = 0;
  return S_OK;
}

template <class Char>
HRESULT Length(const Char* psz, std::size_t cchMax, std::size_t* pcch) {
  if (pcch) *pcch = 0;
  if (!psz || cchMax > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  std::size_t n = 0;
  while (n < cchMax && psz[n] != 0) ++n;
  if (n == cchMax) return STRSAFE_E_INVALID_PARAMETER;
  if (pcch) *pcch = n;
  return S_OK;
}

template <class Char>
HRESULT Cat(Char* dest, std::size_t cchDest, const Char* src) {
  if (!dest || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  std::size_t used = 0;
  if (FAILED(Length(dest, cchDest, &used))) return STRSAFE_E_INVALID_PARAMETER;
  if (!src) return STRSAFE_E_INVALID_PARAMETER;
  return CopyBounded(dest + used, cchDest - used, src, SIZE_MAX);
}

template <class Char>
errno_t CopyS(Char* dest, std::size_t size, const Char* src) {
  if (!dest || size == 0) return QV_EINVAL;
  if (!src) {
    dest[0] = 0;
    return QV_EINVAL;
  }
  HRESULT hr = CopyBounded(dest, size > STRSAFE_MAX_CCH ? STRSAFE_MAX_CCH : size, src, SIZE_MAX);
  if (hr == STRSAFE_E_INSUFFICIENT_BUFFER) {
    dest[0] = 0;
    return QV_ERANGE;
  }
  return 0;
}

template <char16_t (*Map)(char16_t)>
LPWSTR MapText(LPWSTR text) {
  auto value = reinterpret_cast<std::uintptr_t>(text);
  if (value <= 0xFFFF) return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(Map(static_cast<char16_t>(value))));
  for (LPWSTR p = text; *p; ++p) *p = Map(*p);
  return text;
}

template <char16_t (*Map)(char16_t)>
DWORD MapBuffer(LPWSTR text, DWORD count) {
  if (!text) return 0;
  for (DWORD i = 0; i < count; ++i) text[i] = Map(text[i]);
  return count;
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) { return Compare<char16_t, true>(a, b); }
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
int CompareNoCase(std::string_view a, std::string_view b) { return Compare<char, true>(a, b); }
bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

}  // namespace qv

int lstrlenW(LPCWSTR s) { return static_cast<int>(qv::WLen(s, STRSAFE_MAX_CCH)); }
int lstrlenA(LPCSTR s) {
  if (!s) return 0;
  std::size_t n = 0;
  while (n < STRSAFE_MAX_CCH && s[n]) ++n;
  return static_cast<int>(n);
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return qv::CompareTerminated<char16_t, false>(a, b); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return qv::CompareTerminated<char16_t, true>(a, b); }
int lstrcmpA(LPCSTR a, LPCSTR b) { return qv::CompareTerminated<char, false>(a, b); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return qv::CompareTerminated<char, true>(a, b); }

LPWSTR lstrcpynW(LPWSTR d, LPCWSTR s, int n) { return qv::CopyN(d, s, n); }
LPSTR lstrcpynA(LPSTR d, LPCSTR s, int n) { return qv::CopyN(d, s, n); }

HRESULT StringCchCopyW(LPWSTR d, std::size_t n, LPCWSTR s) { return qv::CopyBounded(d, n, s, SIZE_MAX); }
HRESULT StringCchCopyA(LPSTR d, std::size_t n, LPCSTR s) { return qv::CopyBounded(d, n, s, SIZE_MAX); }
HRESULT StringCchCopyNW(LPWSTR d, std::size_t n, LPCWSTR s, std::size_t cchToCopy) {
  if (cchToCopy > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  return qv::CopyBounded(d, n, s, cchToCopy);
}
HRESULT StringCchCatW(LPWSTR d, std::size_t n, LPCWSTR s) { return qv::Cat(d, n, s); }
HRESULT StringCchCatA(LPSTR d, std::size_t n, LPCSTR s) { return qv::Cat(d, n, s); }
HRESULT StringCchLengthW(LPCWSTR s, std::size_t max, std::size_t* len) { return qv::Length(s, max, len); }
HRESULT StringCchLengthA(LPCSTR s, std::size_t max, std::size_t* len) { return qv::Length(s, max, len); }

errno_t wcscpy_s(char16_t* d, std::size_t n, const char16_t* s) { return qv::CopyS(d, n, s); }
errno_t strcpy_s(char* d, std::size_t n, const char* s) { return qv::CopyS(d, n, s); }

LPWSTR CharUpperW(LPWSTR s) { return qv::MapText<qv::ToUpper>(s); }
LPWSTR CharLowerW(LPWSTR s) { return qv::MapText<qv::ToLower>(s); }
DWORD CharUpperBuffW(LPWSTR s, DWORD n) { return qv::MapBuffer<qv::ToUpper>(s, n); }
DWORD CharLowerBuffW(LPWSTR s, DWORD n) { return qv::MapBuffer<qv::ToLower>(s, n); }

errno_t wcstombs_s(std::size_t* returned, char* out, std::size_t size, const char16_t* in, std::size_t count) {
  if (returned) *returned = 0;
  if (!in || (!out && size != 0) || (out && size == 0)) {
    if (out && size) out[0] = '\0';
    return QV_EINVAL;
  }
  std::size_t n = 0;
  while (n < count && in[n] != u'\0') {
    if (in[n] > 0xFF) {
      if (out) out[0] = '\0';
      return QV_EILSEQ;
    }
    ++n;
  }
  if (!out) {
    if (returned) *returned = n + 1;
    return 0;
  }
  errno_t result = 0;
  if (n + 1 > size) {
    if (count != _TRUNCATE) {
      out[0] = '\0';
      return QV_ERANGE;
    }
    n = size - 1;
    result = STRUNCATE;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(in[i]);
  out[n] = '\0';
  if (returned) *returned = n + 1;
  return result;
}
