#include "platform/kernel/locale_info.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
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
    {LOCALE_STHOUSAND, "LOCALE_STHOUSAND", Kind::kDecimalSign, u","},
    {LOCALE_IDATE, "LOCALE_IDATE", Kind::kNumber, u"0"},
    {LOCALE_IPAPERSIZE, "LOCALE_IPAPERSIZE", Kind::kNumber, u"1"},
};

bool IsDigits(std::u16string_view text, std::size_t maxLength) {
  return !text.empty() && text.size() <= maxLength &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool WellFormed(const LocaleValue& value, std::u16string_view text) {
  if (value.kind == Kind::kNumber) return IsDigits(text, 6);
  // A decimal sign or thousands separator is one to three characters, none of them a digit or a
  // control character.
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

namespace {

// Language names of the locales a machine here is set to; others report their hexadecimal id.
std::u16string LanguageName(LANGID language) {
  static const std::pair<LANGID, const char16_t*> kNames[] = {
      {0x0409, u"en-US"}, {0x0809, u"en-GB"}, {0x0407, u"de-DE"}, {0x040C, u"fr-FR"}, {0x0410, u"it-IT"},
      {0x0C0A, u"es-ES"}, {0x0411, u"ja-JP"}, {0x0412, u"ko-KR"}, {0x0804, u"zh-CN"}, {0x0404, u"zh-TW"},
      {0x0413, u"nl-NL"}, {0x0416, u"pt-BR"}, {0x0419, u"ru-RU"}, {0x041D, u"sv-SE"}, {0x0415, u"pl-PL"}};
  for (const auto& [id, name] : kNames)
    if (id == language) return name;
  return {};
}

[[maybe_unused]] const bool languagesExported = [] {
  qv::RegisterBuiltinModule(u"kernel32.dll",
                            {{"GetUserPreferredUILanguages", reinterpret_cast<FARPROC>(&GetUserPreferredUILanguages)}});
  return true;
}();

}  // namespace

BOOL GetUserPreferredUILanguages(DWORD flags, ULONG* numLanguages, WCHAR* languages, ULONG* cchLanguages) {
  if (!numLanguages || !cchLanguages || (flags & ~(MUI_LANGUAGE_ID | MUI_LANGUAGE_NAME)) ||
      (flags & MUI_LANGUAGE_ID && flags & MUI_LANGUAGE_NAME)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LANGID language = GetUserDefaultUILanguage();
  std::u16string name = flags & MUI_LANGUAGE_ID ? std::u16string() : LanguageName(language);
  if (name.empty()) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHex[(language >> shift) & 0xF]);
  }
  const ULONG needed = static_cast<ULONG>(name.size() + 2);
  if (!languages) {
    *numLanguages = 1;
    *cchLanguages = needed;
    return TRUE;
  }
  if (*cchLanguages < needed) {
    *cchLanguages = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), languages);
  languages[name.size()] = u'\0';
  languages[name.size() + 1] = u'\0';
  *numLanguages = 1;
  *cchLanguages = needed;
  return TRUE;
}
