#include "platform/kernel/locale_info.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/sysinfo.h"
#include "platform/machine/knobs.h"

namespace {

enum class Kind { kNumber, kDecimalSign };

struct LocaleValue {
  LCTYPE type;
  const char* name;
  Kind kind;
  const char16_t* fallback;
};

// United States values stand in when the machine does not say otherwise.
constexpr LocaleValue kValues[] = {
    {LOCALE_ICOUNTRY, "LOCALE_ICOUNTRY", Kind::kNumber, u"1"},
    {LOCALE_IMEASURE, "LOCALE_IMEASURE", Kind::kNumber, u"1"},
    {LOCALE_SDECIMAL, "LOCALE_SDECIMAL", Kind::kDecimalSign, u"."},
    {LOCALE_IDATE, "LOCALE_IDATE", Kind::kNumber, u"0"},
    {LOCALE_IPAPERSIZE, "LOCALE_IPAPERSIZE", Kind::kNumber, u"1"},
};

bool IsDigits(std::u16string_view text, std::size_t maxLength) {
  return !text.empty() && text.size() <= maxLength &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool WellFormed(const LocaleValue& value, std::u16string_view text) {
  if (value.kind == Kind::kNumber) return IsDigits(text, 6);
  // A decimal sign is one to three characters, none of them a digit or a control character.
  return !text.empty() && text.size() <= 3 &&
         std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || (c >= u'0' && c <= u'9'); });
}

std::u16string ValueText(const LocaleValue& value) {
  if (auto knob = qv::ReadKnob(std::string(qv::knob::kLocalePrefix) + value.name)) {
    std::u16string text;
    if (qv::TryUtf8ToUtf16(*knob, text) && WellFormed(value, text)) return text;
  }
  return value.fallback;
}

LCID UserLcid() {
  if (auto knob = qv::ReadKnob(qv::knob::kUserLocale)) {
    LCID lcid = 0;
    auto [end, ec] = std::from_chars(knob->data(), knob->data() + knob->size(), lcid);
    if (ec == std::errc() && end == knob->data() + knob->size() && lcid > 0 && lcid <= 0xFFFF) return lcid;
  }
  return 1033;
}

}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData) {
  if (cchData < 0 || (cchData > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_NEUTRAL &&
      locale != UserLcid()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  const LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  const LocaleValue* value = nullptr;
  for (const auto& v : kValues)
    if (v.type == base) value = &v;
  if (!value || (asNumber && value->kind != Kind::kNumber)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string text = ValueText(*value);

  if (asNumber) {
    constexpr int kCch = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return kCch;
    if (cchData < kCch) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD number = 0;
    for (char16_t c : text) number = number * 10 + static_cast<DWORD>(c - u'0');
    std::memcpy(data, &number, sizeof(number));
    return kCch;
  }
  const int needed = static_cast<int>(text.size() + 1);
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), data);
  data[text.size()] = 0;
  return needed;
}

LCID GetUserDefaultLCID() { return UserLcid(); }
LCID GetSystemDefaultLCID() { return UserLcid(); }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(UserLcid()); }
LANGID GetUserDefaultUILanguage() { return LANGIDFROMLCID(UserLcid()); }
