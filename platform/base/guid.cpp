#include "platform/base/guid.h"

namespace qv {
namespace {

template <class Char>
std::basic_string<Char> Format(REFGUID g) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::basic_string<Char> out;
  out.reserve(kGuidTextLength);
  auto hex = [&](unsigned long long value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
      out.push_back(static_cast<Char>(kDigits[(value >> shift) & 0xF]));
  };
  out.push_back('{');
  hex(g.Data1, 8);
  out.push_back('-');
  hex(g.Data2, 4);
  out.push_back('-');
  hex(g.Data3, 4);
  out.push_back('-');
  hex(g.Data4[0], 2);
  hex(g.Data4[1], 2);
  out.push_back('-');
  for (int i = 2; i < 8; ++i) hex(g.Data4[i], 2);
  out.push_back('}');
  return out;
}

template <class Char>
std::optional<GUID> Parse(std::basic_string_view<Char> text) {
  if (text.size() == kGuidTextLength) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, kGuidTextLength - 2);
  }
  if (text.size() != kGuidTextLength - 2) return std::nullopt;
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  bool ok = true;
  auto field = [&](std::size_t at, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) {
      Char c = text[at + i];
      int v = c > 0x7F ? -1 : detail::HexValue(static_cast<char>(c));
      if (v < 0) ok = false;
      value = (value << 4) | static_cast<unsigned>(v < 0 ? 0 : v);
    }
    return value;
  };
  GUID g{};
  g.Data1 = static_cast<DWORD>(field(0, 8));
  g.Data2 = static_cast<WORD>(field(9, 4));
  g.Data3 = static_cast<WORD>(field(14, 4));
  g.Data4[0] = static_cast<BYTE>(field(19, 2));
  g.Data4[1] = static_cast<BYTE>(field(21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<BYTE>(field(24 + 2 * i, 2));
  if (!ok) return std::nullopt;
  return g;
}

}  // namespace

std::u16string GuidToString(REFGUID guid) { return Format<char16_t>(guid); }
std::string GuidToStringA(REFGUID guid) { return Format<char>(guid); }
std::optional<GUID> ParseGuid(std::u16string_view text) { return Parse(text); }
std::optional<GUID> ParseGuid(std::string_view text) { return Parse(text); }

std::array<BYTE, 16> GuidToBytes(REFGUID g) {
  std::array<BYTE, 16> b{};
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(g.Data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<BYTE>(g.Data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<BYTE>(g.Data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
  return b;
}

GUID GuidFromBytes(const BYTE* b) {
  GUID g{};
  g.Data1 = static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
            static_cast<DWORD>(b[3]) << 24;
  g.Data2 = static_cast<WORD>(b[4] | b[5] << 8);
  g.Data3 = static_cast<WORD>(b[6] | b[7] << 8);
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
  return g;
}

}  // namespace qv

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < static_cast<int>(qv::kGuidTextLength) + 1) return 0;
  std::u16string text = qv::GuidToString(rguid);
  text.copy(lpsz, text.size());
  lpsz[text.size()] = u'\0';
  return static_cast<int>(text.size()) + 1;
}

namespace {
HRESULT FromBracedString(LPCOLESTR text, GUID* out, HRESULT malformed) {
  if (!text || !out) return E_INVALIDARG;
  // Only the braced form is accepted here; stop reading once past its length.
  std::size_t n = 0;
  while (n <= qv::kGuidTextLength && text[n] != u'\0') ++n;
  std::u16string_view view(text, n);
  if (n != qv::kGuidTextLength || view.front() != u'{') return malformed;
  auto guid = qv::ParseGuid(view);
  if (!guid) return malformed;
  *out = *guid;
  return S_OK;
}
}  // namespace

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) { return FromBracedString(lpsz, pclsid, CO_E_CLASSSTRING); }
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) { return FromBracedString(lpsz, lpiid, E_INVALIDARG); }
