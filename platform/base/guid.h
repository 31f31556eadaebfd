// GUIDs with the 16-byte Windows layout, their "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text form
// and the byte form in which they are stored (Data1..Data3 little-endian, Data4 as is).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
static_assert(offsetof(GUID, Data1) == 0);
static_assert(offsetof(GUID, Data2) == 4);
static_assert(offsetof(GUID, Data3) == 6);
static_assert(offsetof(GUID, Data4) == 8);

using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPCLSID = CLSID*;
using LPIID = IID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr const GUID& IID_NULL = GUID_NULL;
inline constexpr const GUID& CLSID_NULL = GUID_NULL;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// Writes the braced text form (38 characters and a terminator) into `lpsz`. Answers the number of
// characters written including the terminator, or 0 when `cchMax` is below 39 or `lpsz` is null.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// Reads the braced text form (hex digits in either case). S_OK; CO_E_CLASSSTRING for any other
// text; E_INVALIDARG for a null pointer. Program ids are not looked up.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// As CLSIDFromString, but a malformed text answers E_INVALIDARG, as IIDFromString does.
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);

namespace qv {

inline constexpr std::size_t kGuidTextLength = 38;  // "{" 32 digits, 4 dashes "}"

// "{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}": upper-case digits, with braces.
std::u16string GuidToString(REFGUID guid);
std::string GuidToStringA(REFGUID guid);

// Parses the 36-character form, with or without the surrounding braces; nullopt otherwise.
std::optional<GUID> ParseGuid(std::u16string_view text);
std::optional<GUID> ParseGuid(std::string_view text);

// The stored byte form: Data1, Data2, Data3 little-endian, then Data4.
std::array<BYTE, 16> GuidToBytes(REFGUID guid);
GUID GuidFromBytes(const BYTE* bytes16);

namespace detail {
constexpr int HexValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}
constexpr unsigned long long HexField(const char* text, int digits) {
  unsigned long long value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(text[i]);
    if (v < 0) throw "bad hex digit in GUID literal";  // a compile error in constant evaluation
    value = (value << 4) | static_cast<unsigned>(v);
  }
  return value;
}
}  // namespace detail

// A GUID from its unbraced text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" at compile time, so code
// can name classes and interfaces as they are written in documentation.
template <std::size_t N>
consteval GUID MakeGuid(const char (&text)[N]) {
  static_assert(N == 37, "a GUID literal is 36 characters: XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "misplaced dash in GUID literal";
  GUID g{};
  g.Data1 = static_cast<DWORD>(detail::HexField(text, 8));
  g.Data2 = static_cast<WORD>(detail::HexField(text + 9, 4));
  g.Data3 = static_cast<WORD>(detail::HexField(text + 14, 4));
  g.Data4[0] = static_cast<BYTE>(detail::HexField(text + 19, 2));
  g.Data4[1] = static_cast<BYTE>(detail::HexField(text + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<BYTE>(detail::HexField(text + 24 + 2 * i, 2));
  return g;
}

}  // namespace qv

template <>
struct std::hash<GUID> {
  std::size_t operator()(const GUID& g) const noexcept {
    std::size_t h = g.Data1;
    h = h * 1000003u ^ (static_cast<std::size_t>(g.Data2) << 16 | g.Data3);
    for (BYTE b : g.Data4) h = h * 131u ^ b;
    return h;
  }
};
