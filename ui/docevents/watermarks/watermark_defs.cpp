/*
 * Carries watermark definitions between their stores and the current settings of the data manager.
 * One store reads definitions from the options of a device feature and copies a chosen one into
 * the settings keyword by keyword. The other keeps the user's own under HKEY_CURRENT_USER, one
 * sub-key per watermark, named by the hexadecimal form of the watermark's name and holding an
 * "Order" value for its place in the list. Saving, loading and the check for changes walk the same
 * table of settings, so a setting's kind decides both its registry type and how it is read back.
 * List positions are worked out afresh from a scan of the sub-keys on each call, not cached. Both
 * stores are created on first request and shared by the whole process.
 */
#include "ui/docevents/watermarks/watermark_defs.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_helper.h"
#include "platform/registry/registry.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

// The kind picks the registry type: kName and kWide become REG_SZ, kFont REG_BINARY and kInt
// REG_DWORD. kWmType has to stay first, because Load takes the previous type from index 0 of the
// values it saved. The watermark's name is not in the table, since the sub-key itself carries it.
const WmSetting kWmStoredSettings[14] = {
    {kWmType, WmSettingKind::kName},       {kWmText, WmSettingKind::kWide},
    {kWmBitmap, WmSettingKind::kWide},     {kWmTimeFormat, WmSettingKind::kName},
    {kWmLogfont, WmSettingKind::kFont},    {kWmColor, WmSettingKind::kInt},
    {kWmAngle, WmSettingKind::kInt},       {kWmDensity, WmSettingKind::kInt},
    {kWmScale, WmSettingKind::kInt},       {kWmPosition, WmSettingKind::kName},
    {kWmHorizontal, WmSettingKind::kInt},  {kWmVertical, WmSettingKind::kInt},
    {kWmRepeatOnWholePage, WmSettingKind::kName}, {kWmBorder, WmSettingKind::kName},
};

namespace {

// The GDI constants a font keyword may name, with their documented values.
const std::unordered_map<std::string_view, LONG>& GdiConstants() {
  // The keys are views of string literals, which live as long as the program, so a lookup needs no
  // copy of the text. Several names may share a value, as FW_NORMAL and FW_REGULAR do with 400.
  static const std::unordered_map<std::string_view, LONG> table{
      {"FW_DONTCARE", 0},          {"FW_THIN", 100},
      {"FW_EXTRALIGHT", 200},      {"FW_ULTRALIGHT", 200},
      {"FW_LIGHT", 300},           {"FW_NORMAL", 400},
      {"FW_REGULAR", 400},         {"FW_MEDIUM", 500},
      {"FW_SEMIBOLD", 600},        {"FW_DEMIBOLD", 600},
      {"FW_BOLD", 700},            {"FW_EXTRABOLD", 800},
      {"FW_ULTRABOLD", 800},       {"FW_HEAVY", 900},
      {"FW_BLACK", 900},           {"ANSI_CHARSET", 0},
      {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
      {"MAC_CHARSET", 77},         {"SHIFTJIS_CHARSET", 128},
      {"HANGUL_CHARSET", 129},     {"JOHAB_CHARSET", 130},
      {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
      {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162},
      {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177},
      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},
      {"RUSSIAN_CHARSET", 204},    {"THAI_CHARSET", 222},
      {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
      {"OUT_DEFAULT_PRECIS", 0},   {"OUT_STRING_PRECIS", 1},
      {"OUT_CHARACTER_PRECIS", 2}, {"OUT_STROKE_PRECIS", 3},
      {"OUT_TT_PRECIS", 4},        {"OUT_DEVICE_PRECIS", 5},
      {"OUT_RASTER_PRECIS", 6},    {"OUT_TT_ONLY_PRECIS", 7},
      {"OUT_OUTLINE_PRECIS", 8},   {"OUT_PS_ONLY_PRECIS", 10},
      {"CLIP_DEFAULT_PRECIS", 0},  {"CLIP_CHARACTER_PRECIS", 1},
      {"CLIP_STROKE_PRECIS", 2},   {"CLIP_MASK", 0xF},
      {"CLIP_LH_ANGLES", 16},      {"CLIP_TT_ALWAYS", 32},
      {"CLIP_DFA_DISABLE", 64},    {"CLIP_DFA_OVERRIDE", 64},
      {"CLIP_EMBEDDED", 128},      {"DEFAULT_QUALITY", 0},
      {"DRAFT_QUALITY", 1},        {"PROOF_QUALITY", 2},
      {"NONANTIALIASED_QUALITY", 3}, {"ANTIALIASED_QUALITY", 4},
      {"CLEARTYPE_QUALITY", 5},    {"DEFAULT_PITCH", 0},
      {"FIXED_PITCH", 1},          {"VARIABLE_PITCH", 2},
      {"FF_DONTCARE", 0},          {"FF_ROMAN", 16},
      {"FF_SWISS", 32},            {"FF_MODERN", 48},
      {"FF_SCRIPT", 64},           {"FF_DECORATIVE", 80},
  };
  return table;
}

// Strips blanks and tabs at both ends. The result is a view into the caller's text and must not
// outlive it; a text of blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A whole decimal number (optional sign); nothing else, nor one beyond 32 bits.
std::optional<LONG> Decimal(std::string_view text) {
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
  // Requiring the parse to end at the end of the text refuses trailing characters: " +45 " gives
  // 45, while "45x" stops after two characters and gives nullopt.
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  LONG value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// --- registry values of one watermark's key ---

class WmKey {
 public:
  // With create set, an existing key is opened and a missing one is made; without it a missing key
  // leaves the object false. Test the object before using Get or the value methods, since key_ is
  // a valid handle only when ok_ is set.
  WmKey(const std::u16string& path, REGSAM access, bool create) {
    if (create) {
      ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr) ==
            ERROR_SUCCESS;
    } else {
      ok_ = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
    }
  }
  ~WmKey() {
    if (ok_) RegCloseKey(key_);
  }
  // The destructor closes the handle, so a copy would close it a second time.
  WmKey(const WmKey&) = delete;
  WmKey& operator=(const WmKey&) = delete;
  explicit operator bool() const { return ok_; }
  HKEY Get() const { return key_; }

  // The value's type and bytes; nullopt when it is missing or cannot be read.
  std::optional<std::pair<DWORD, std::vector<BYTE>>> Query(const char16_t* name) const {
    // The first call asks only for the size, the second fetches the bytes. A value that grows
    // between the two calls no longer fits and is reported as nullopt.
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(size);
    // An empty value skips the second call and returns its type with no bytes, so it stays
    // distinct from a missing one.
    if (size && RegQueryValueExW(key_, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
      return std::nullopt;
    // The second call may report fewer bytes than the first, so the buffer is cut to what was
    // really read.
    data.resize(size);
    return std::make_pair(type, std::move(data));
  }
  std::optional<DWORD> Dword(const char16_t* name) const {
    const auto value = Query(name);
    // Both type and size must match before the four bytes are copied, so a REG_SZ "45" or a
    // REG_DWORD of two bytes is nullopt, not a number.
    if (!value || value->first != REG_DWORD || value->second.size() != 4) return std::nullopt;
    DWORD number = 0;
    std::memcpy(&number, value->second.data(), sizeof number);
    return number;
  }
  // REG_SZ up to its first terminator.
  std::optional<std::u16string> Text(const char16_t* name) const {
    const auto value = Query(name);
    if (!value || value->first != REG_SZ) return std::nullopt;
    // Halving the byte count drops an odd last byte, so the copy stays inside the data.
    std::u16string text(value->second.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), value->second.data(), text.size() * 2);
    // Without a terminator find returns npos and substr keeps the whole text, so values written by
    // SetText, which have none, read back in full.
    return text.substr(0, text.find(u'\0'));
  }
  std::optional<std::vector<BYTE>> Binary(const char16_t* name) const {
    const auto value = Query(name);
    if (!value || value->first != REG_BINARY) return std::nullopt;
    return value->second;
  }
  bool SetDword(const char16_t* name, DWORD value) {
    BYTE bytes[4];
    std::memcpy(bytes, &value, 4);
    return RegSetValueExW(key_, name, 0, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
  }
  // Without a terminating NUL, as the per-user store writes its texts.
  bool SetText(const char16_t* name, const std::u16string& text) {
    // The size is in bytes: a name of 5 characters is written as 10 bytes.
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() * 2)) == ERROR_SUCCESS;
  }
  bool SetBinary(const char16_t* name, const BYTE* data, DWORD size) {
    return RegSetValueExW(key_, name, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// Registry value names are the setting names themselves, widened; reading and writing both go
// through here, so the two agree.
std::u16string WideName(const char* name) { return qv::Utf8ToUtf16(name); }

HRESULT SetWide(IDataMgr_UI* dataMgr, const char* setting, const std::u16string& text) {
  return SetWideSetting(*dataMgr, &IDataMgr_UI::SetValue, setting, text);
}

// One setting's current value in the form the store keeps it.
struct StoredValue {
  // Only the member that fits the setting's kind is filled: text for kName and kWide, bytes for
  // kFont, number for kInt. The others keep their empty defaults, which lets IsModified compare
  // all three members without looking at the kind.
  std::u16string text;
  std::vector<BYTE> bytes;
  DWORD number = 0;
};

// A setting that cannot be read comes back as empty text, zero or an all-zero font, not as an
// error. A font is sizeof(LOGFONTW) bytes long in either case, a length that IsModified and
// SetSetting count on.
StoredValue CurrentValue(IDataMgr_UI* dataMgr, const WmSetting& setting) {
  StoredValue value;
  switch (setting.kind) {
    case WmSettingKind::kName: {
      std::string name;
      if (dataMgr->GetValue(setting.name, name) == S_OK) value.text = qv::Utf8ToUtf16(name);
      break;
    }
    case WmSettingKind::kWide:
      if (dataMgr->GetCurrentOptionW(setting.name, value.text) != S_OK) value.text.clear();
      break;
    case WmSettingKind::kFont:
      value.bytes.assign(sizeof(LOGFONTW), 0);
      if (dataMgr->GetFeatureData(setting.name, value.bytes.data(), sizeof(LOGFONTW)) != S_OK)
        std::fill(value.bytes.begin(), value.bytes.end(), 0);
      break;
    case WmSettingKind::kInt: {
      LONG number = 0;
      // Negative numbers keep their bits in the unsigned store: -45 is held as 0xFFFFFFD3, and the
      // cast to int in SetSetting turns it back into -45.
      if (dataMgr->GetCurrentOptionValue(setting.name, &number) == S_OK) value.number = static_cast<DWORD>(number);
      break;
    }
  }
  return value;
}

// The stored value of a setting; nullopt when it is missing or not of the type written.
std::optional<StoredValue> StoredValueOf(const WmKey& key, const WmSetting& setting) {
  const std::u16string name = WideName(setting.name);
  StoredValue value;
  switch (setting.kind) {
    case WmSettingKind::kName:
    case WmSettingKind::kWide: {
      auto text = key.Text(name.c_str());
      if (!text) return std::nullopt;
      value.text = std::move(*text);
      break;
    }
    case WmSettingKind::kFont: {
      // At most the font's own bytes are taken; a short value leaves the rest zero (a face name cut
      // short stays terminated).
      auto bytes = key.Binary(name.c_str());
      if (!bytes) return std::nullopt;
      // The resize both cuts a longer value and pads a shorter one, so SetFeatureData is later
      // given exactly the size of the structure.
      bytes->resize(sizeof(LOGFONTW), 0);
      value.bytes = std::move(*bytes);
      break;
    }
    case WmSettingKind::kInt: {
      auto number = key.Dword(name.c_str());
      if (!number) return std::nullopt;
      value.number = *number;
      break;
    }
  }
  return value;
}

// The reverse of CurrentValue, with one setter per kind. The result matters to Load, which undoes
// its changes when a setting is refused.
HRESULT SetSetting(IDataMgr_UI* dataMgr, const WmSetting& setting, const StoredValue& value) {
  switch (setting.kind) {
    case WmSettingKind::kName: return dataMgr->SetValue(setting.name, qv::Utf16ToUtf8(value.text));
    case WmSettingKind::kWide: return SetWide(dataMgr, setting.name, value.text);
    case WmSettingKind::kFont:
      return dataMgr->SetFeatureData(setting.name, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
    case WmSettingKind::kInt: return dataMgr->SetCurrentOptionInt(setting.name, static_cast<int>(value.number));
  }
  return E_FAIL;
}

}  // namespace

// --- predefined watermarks ---

CWaterMarkPreDef::CWaterMarkPreDef(IDataMgr_UI* dataMgr, std::string feature) : feature_(std::move(feature)) {
  std::vector<std::string> options;
  if (dataMgr && dataMgr->EnumOptions(feature_, options, 0) == S_OK) {
    for (const auto& option : options) {
      const std::u16string name = GetKeywordW(dataMgr, option, "*Name:");
      // When two options give the same name, the first keeps it and the later one is dropped. That
      // keeps names_ free of duplicates, in the order of the options, with one entry in options_
      // for each.
      if (options_.count(name)) continue;
      names_.push_back(name);
      options_.emplace(name, option);
    }
  }
  // Names the setting whose default stands in when an option lacks the keyword; DefaultOf looks it
  // up here. The font keywords have no entry, so a missing one reads as empty text and ends up as
  // 0, false or an empty face name.
  keywordSettings_ = {{"*Name:", kWmName},
                      {"*Type:", kWmType},
                      {"*Text:", kWmText},
                      {"*Bitmap:", kWmBitmap},
                      {"*TimeFormat:", kWmTimeFormat},
                      {"*Color:", kWmColor},
                      {"*Angle:", kWmAngle},
                      {"*Density:", kWmDensity},
                      {"*Scale:", kWmScale},
                      {"*Position:", kWmPosition},
                      {"*Horizontal:", kWmHorizontal},
                      {"*Vertical:", kWmVertical},
                      {"*IsRepeatOnWholePage:", kWmRepeatOnWholePage},
                      {"*Border:", kWmBorder}};
}

bool CWaterMarkPreDef::Exists(const std::u16string& name) { return options_.count(name) != 0; }

// An unknown name gives an empty option, so Apply checks Exists first.
std::string CWaterMarkPreDef::OptionOf(const std::u16string& name) const {
  const auto found = options_.find(name);
  return found == options_.end() ? std::string() : found->second;
}

// An unknown name fails before any setting is touched. Otherwise every setting below is given a
// value, so nothing carries over on purpose from the watermark chosen before: an option without
// "*Angle:" sets the default of kWmAngle, and one whose text is no number sets 0.
HRESULT CWaterMarkPreDef::Apply(IDataMgr_UI* dataMgr, const std::u16string& name) {
  if (!dataMgr || !Exists(name)) return E_FAIL;
  const std::string option = OptionOf(name);
  LOGFONTW font{};
  ReadLogFont(dataMgr, option, font);
  // The results of the single sets are not checked: a setting the model refuses keeps its value.
  dataMgr->SetCurrentOptionW(kWmName, GetKeywordW(dataMgr, option, "*Name:"));
  dataMgr->SetValue(kWmType, GetKeyword(dataMgr, option, "*Type:"));
  SetWide(dataMgr, kWmText, GetKeywordW(dataMgr, option, "*Text:"));
  SetWide(dataMgr, kWmBitmap, GetKeywordW(dataMgr, option, "*Bitmap:"));
  dataMgr->SetValue(kWmTimeFormat, GetKeyword(dataMgr, option, "*TimeFormat:"));
  dataMgr->SetFeatureData(kWmLogfont, &font, sizeof font);
  dataMgr->SetCurrentOptionInt(kWmColor, GetKeywordInt(dataMgr, option, "*Color:"));
  dataMgr->SetCurrentOptionInt(kWmAngle, GetKeywordInt(dataMgr, option, "*Angle:"));
  dataMgr->SetCurrentOptionInt(kWmDensity, GetKeywordInt(dataMgr, option, "*Density:"));
  dataMgr->SetCurrentOptionInt(kWmScale, GetKeywordInt(dataMgr, option, "*Scale:"));
  dataMgr->SetValue(kWmPosition, GetKeyword(dataMgr, option, "*Position:"));
  dataMgr->SetCurrentOptionInt(kWmHorizontal, GetKeywordInt(dataMgr, option, "*Horizontal:"));
  dataMgr->SetCurrentOptionInt(kWmVertical, GetKeywordInt(dataMgr, option, "*Vertical:"));
  dataMgr->SetValue(kWmRepeatOnWholePage, GetKeyword(dataMgr, option, "*IsRepeatOnWholePage:"));
  dataMgr->SetValue(kWmBorder, GetKeyword(dataMgr, option, "*Border:"));
  return S_OK;
}

int CWaterMarkPreDef::GetCount() { return static_cast<int>(names_.size()); }

// The capacity passed in has no effect: the number of predefined watermarks depends on the options
// alone.
int CWaterMarkPreDef::GetCountForCapacity(int) { return GetCount(); }

const std::vector<std::u16string>& CWaterMarkPreDef::GetNames() { return names_; }

// Builds the font from the option's keywords, starting from zeros. Weight, character set, output
// precision and quality are single constants, while clip precision and pitch-and-family may join
// several with '|'. The fields of one byte take the low byte of the parsed number.
void CWaterMarkPreDef::ReadLogFont(IDataMgr_UI* dataMgr, const std::string& option, LOGFONTW& font) {
  font = LOGFONTW{};
  auto low = [](LONG value) { return static_cast<BYTE>(value & 0xFF); };
  font.lfHeight = GetKeywordInt(dataMgr, option, "*FontHeight:");
  font.lfWidth = GetKeywordInt(dataMgr, option, "*FontWidth:");
  font.lfEscapement = GetKeywordInt(dataMgr, option, "*FontEscapement:");
  font.lfOrientation = GetKeywordInt(dataMgr, option, "*FontOrientation:");
  font.lfWeight = ParseConstant(GetKeyword(dataMgr, option, "*FontWeight:"));
  font.lfItalic = GetKeywordBool(dataMgr, option, "*FontItalic:") ? 1 : 0;
  font.lfUnderline = GetKeywordBool(dataMgr, option, "*FontUnderline:") ? 1 : 0;
  font.lfStrikeOut = GetKeywordBool(dataMgr, option, "*FontStrikeOut:") ? 1 : 0;
  font.lfCharSet = low(ParseConstant(GetKeyword(dataMgr, option, "*FontCharSet:")));
  font.lfOutPrecision = low(ParseConstant(GetKeyword(dataMgr, option, "*FontOutPrecision:")));
  font.lfClipPrecision = low(ParseFlags(GetKeyword(dataMgr, option, "*FontClipPrecision:")));
  font.lfQuality = low(ParseConstant(GetKeyword(dataMgr, option, "*FontQuality:")));
  font.lfPitchAndFamily = low(ParseFlags(GetKeyword(dataMgr, option, "*FontPitchAndFamily:")));
  const std::u16string face = GetKeywordW(dataMgr, option, "*FontFaceName:");
  // At most LF_FACESIZE - 1 units are copied, so the last one keeps the zero set above and a long
  // face name is cut but still terminated.
  const std::size_t units = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::copy_n(face.data(), units, font.lfFaceName);
}

// Splits at each '|' and joins the parts with OR: "VARIABLE_PITCH | FF_SWISS" gives 2 | 32 = 34.
// The blanks around a part are trimmed by ParseConstant, and an empty or unknown part adds 0.
LONG CWaterMarkPreDef::ParseFlags(const std::string& text) {
  LONG flags = 0;
  std::string_view rest = text;
  while (true) {
    const auto bar = rest.find('|');
    // When no bar is left, bar is npos and substr takes the whole remainder, so the last part is
    // handled before the loop ends.
    flags |= ParseConstant(std::string(rest.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return flags;
}

// Tries the table first, then a plain number: "FW_BOLD" and "700" both give 700. Names are matched
// by exact case, and a text that is neither gives 0, the same result as FW_DONTCARE.
LONG CWaterMarkPreDef::ParseConstant(const std::string& text) {
  const std::string_view name = Trim(text);
  const auto& table = GdiConstants();
  if (const auto found = table.find(name); found != table.end()) return found->second;
  return Decimal(name).value_or(0);
}

// Takes the first "DefaultOption" value of the setting tied to the keyword. A keyword without a
// setting, or a setting without a default, gives empty text.
std::string CWaterMarkPreDef::DefaultOf(IDataMgr_UI* dataMgr, const std::string& keyword) {
  const auto setting = keywordSettings_.find(keyword);
  if (setting == keywordSettings_.end()) return {};
  std::vector<std::string> values;
  if (dataMgr->GetFeatureKeyword(setting->second, "DefaultOption", values) != S_OK || values.empty()) return {};
  return values.front();
}

// The option's own first value wins; the setting's default is used only when the option has none.
// An empty result can therefore mean that neither exists.
std::string CWaterMarkPreDef::GetKeyword(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword) {
  if (!dataMgr) return {};
  std::vector<std::string> values;
  if (dataMgr->GetOptionKeyword(feature_, option, keyword, values) == S_OK && !values.empty()) return values.front();
  return DefaultOf(dataMgr, keyword);
}

bool CWaterMarkPreDef::GetKeywordBool(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword) {
  // Only the exact text "True" counts; a missing keyword, "true" or "1" is false.
  return GetKeyword(dataMgr, option, keyword) == "True";
}

// Reads the raw attribute instead of the keyword's narrow text, so that wide text arrives without
// a conversion. Data of a type other than the two handled, or a failed read, falls back to the
// default.
std::u16string CWaterMarkPreDef::GetKeywordW(IDataMgr_UI* dataMgr, const std::string& option,
                                             const std::string& keyword) {
  if (!dataMgr) return {};
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (dataMgr->GetOptionAttribute(feature_.c_str(), option.c_str(), keyword.c_str(), &type, &data, &size) == S_OK &&
      data) {
    if (type == kADT_UNICODE) {
      // The size is in bytes, so it is halved for the number of units; the text ends at the first
      // NUL, or at the end of the data if there is none.
      std::u16string text(size / 2, u'\0');
      if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
      return text.substr(0, text.find(u'\0'));
    }
    if (type == kADT_ASCII) {
      // strnlen is bounded by the size, so narrow data without a terminator is not read past its
      // end.
      const std::string_view text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
      return qv::Utf8ToUtf16(text);
    }
  }
  return qv::Utf8ToUtf16(DefaultOf(dataMgr, keyword));
}

LONG CWaterMarkPreDef::GetKeywordInt(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword) {
  // A missing or malformed number counts as 0, so callers cannot tell it from a real 0.
  return Decimal(GetKeyword(dataMgr, option, keyword)).value_or(0);
}

// --- the user's watermarks ---

CWaterMarkUserDef::CWaterMarkUserDef(IDataMgr_UI* dataMgr, const std::u16string& listKey)
    : keyPath_(GetUserRegistryBasePath(dataMgr ? dataMgr->GetPrinterHandle() : nullptr) + u"\\" + listKey) {}

// The name is encoded because a backslash in it would otherwise be read as a further key level.
std::u16string CWaterMarkUserDef::SubKeyPath(const std::u16string& name) const {
  return keyPath_ + u"\\" + EncodeHexW(name);
}

// Finds only watermarks that hold a position in the list; one reported by GetUnlisted is not found
// here, and so cannot be loaded. The empty name is ruled out because gaps in the list are empty
// strings and would match it.
bool CWaterMarkUserDef::Exists(const std::u16string& name) {
  std::vector<std::u16string> names;
  Enumerate(names);
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// Reads every sub-key first and assigns positions afterwards, since the number of valid positions
// is the number of entries found. If the list key cannot be opened, the scan has no entries.
CWaterMarkUserDef::Scan CWaterMarkUserDef::ScanList() const {
  Scan scan;
  WmKey list(keyPath_, KEY_READ, false);
  if (!list) return scan;
  DWORD subKeys = 0;
  if (RegQueryInfoKeyW(list.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return scan;
  DWORD read = 0;
  for (DWORD index = 0; index < subKeys; ++index) {
    // Room for the longest key name (255 characters) and its end: a stray key of that length is read,
    // and skipped below, instead of ending the list.
    char16_t buffer[256] = {};
    // Reset on each pass: the call replaces the room available with the length it read, and a
    // leftover short length would make the next longer name fail.
    DWORD length = 256;
    if (RegEnumKeyExW(list.Get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ++read;
    const std::u16string subKey(buffer, length);
    // A sub-key whose name is no hexadecimal text of a whole name is nobody's watermark.
    const std::u16string name = DecodeHexW(subKey);
    if (name.empty() || EncodeHexW(name).size() != subKey.size()) continue;
    Entry entry{name, std::nullopt};
    WmKey key(keyPath_ + u"\\" + subKey, KEY_READ, false);
    // A missing "Order" counts as 0; one of another type or size is no position at all.
    if (key) entry.order = key.Query(u"Order") ? key.Dword(u"Order") : std::optional<DWORD>(0);
    scan.entries.push_back(std::move(entry));
  }
  // Skipped strays have been counted as read too, so only an enumeration that broke off early
  // makes the scan incomplete.
  scan.complete = read == subKeys;
  // Each position is taken by the first entry that names it; one beyond the list holds none.
  scan.names.assign(scan.entries.size(), std::u16string());
  // With A at 0, B at 0 and C at 5 there are three positions: A takes 0, positions 1 and 2 stay
  // empty, and B and C become unlisted.
  for (const Entry& entry : scan.entries) {
    if (entry.order && *entry.order < scan.names.size() && scan.names[*entry.order].empty())
      scan.names[*entry.order] = entry.name;
    else
      scan.unlisted.push_back(entry.name);
  }
  return scan;
}

// There is one slot more than there are entries, so a free one is always found. Orders 0, 1 and 3
// give 2; orders 0, 1 and 2 give 3, the end of the list. The entry named by except does not block
// a slot, so a watermark being placed again is not held off by its own old order.
DWORD CWaterMarkUserDef::FreeOrder(const Scan& scan, const std::u16string& except) {
  std::vector<bool> taken(scan.entries.size() + 1, false);
  for (const Entry& entry : scan.entries)
    if (entry.name != except && entry.order && *entry.order < taken.size()) taken[*entry.order] = true;
  return static_cast<DWORD>(std::find(taken.begin(), taken.end(), false) - taken.begin());
}

std::vector<std::u16string> CWaterMarkUserDef::GetUnlisted() { return ScanList().unlisted; }

// Compares the current settings with those stored under the current name. A missing key or value
// counts as empty or zero, so a name not stored yet is modified as soon as one setting differs
// from that. If the name itself cannot be read, the answer is false.
bool CWaterMarkUserDef::IsModified(IDataMgr_UI* dataMgr) {
  std::u16string name;
  if (!dataMgr || dataMgr->GetCurrentOptionW(kWmName, name) != S_OK) return false;
  WmKey key(SubKeyPath(name), KEY_READ, false);
  for (const WmSetting& setting : kWmStoredSettings) {
    const StoredValue current = CurrentValue(dataMgr, setting);
    StoredValue stored;
    if (key) stored = StoredValueOf(key, setting).value_or(StoredValue{});
    // CurrentValue gives a full-size font even when it is all zeros, so a missing stored font must
    // be brought to the same length or the two would differ in size alone.
    if (setting.kind == WmSettingKind::kFont && stored.bytes.empty()) stored.bytes.assign(sizeof(LOGFONTW), 0);
    if (current.text != stored.text || current.bytes != stored.bytes || current.number != stored.number) return true;
  }
  return false;
}

// Works on the watermark named in the current settings: revert brings the stored values back,
// otherwise the settings are saved over them.
HRESULT CWaterMarkUserDef::Sync(IDataMgr_UI* dataMgr, bool revert) {
  std::u16string name;
  if (!dataMgr || dataMgr->GetCurrentOptionW(kWmName, name) != S_OK) return E_FAIL;
  return revert ? Load(dataMgr, name) : Write(dataMgr, name);
}

HRESULT CWaterMarkUserDef::DeleteAll() {
  // An empty list is a success, and the key need not exist. A list key holding only strays also
  // counts as empty and is left in place.
  if (GetCount() == 0) return S_OK;
  return SHDeleteKeyW(HKEY_CURRENT_USER, keyPath_.c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// Removes one watermark and closes the gap it leaves. With A, B and C at 0, 1 and 2, deleting A
// moves B to 0 and C to 1. A scan that broke off is refused up front, since renumbering without
// the unread entries could give two watermarks one position.
HRESULT CWaterMarkUserDef::Delete(const std::u16string& name) {
  Scan scan = ScanList();
  if (!scan.complete) return E_FAIL;
  const auto found = std::find_if(scan.entries.begin(), scan.entries.end(),
                                  [&](const Entry& entry) { return entry.name == name; });
  // An entry that holds no position (its "Order" damaged or shared) can still be deleted.
  if (name.empty() || found == scan.entries.end()) return E_FAIL;
  if (DeleteKey(name) != S_OK) return E_FAIL;
  // Must come before the pointers below are collected, because erasing moves the later entries of
  // the vector.
  scan.entries.erase(found);
  // The others are numbered again from 0 in their order (an entry that shared a position right after
  // the one that kept it), so the gap closes and no two are left on one position. A damaged "Order"
  // is left as it is.
  std::vector<const Entry*> placed;
  for (const Entry& entry : scan.entries)
    if (entry.order) placed.push_back(&entry);
  // Stability keeps entries with equal orders in the sequence of the scan, so the one that held
  // the position in ScanList stays ahead: A at 0, B at 0 and C at 1 become 0, 1 and 2.
  std::stable_sort(placed.begin(), placed.end(), [](const Entry* a, const Entry* b) { return *a->order < *b->order; });
  for (std::size_t position = 0; position < placed.size(); ++position) {
    // Entries already in place are skipped, so only those that move are written.
    if (*placed[position]->order == position) continue;
    WmKey key(SubKeyPath(placed[position]->name), KEY_ALL_ACCESS, false);
    if (key) key.SetDword(u"Order", static_cast<DWORD>(position));
  }
  return S_OK;
}

// Saves the current settings under the name, as a new watermark or over an existing one. An
// existing one keeps its "Order" unless it held no position, and only new ones are measured
// against the capacity.
HRESULT CWaterMarkUserDef::Write(IDataMgr_UI* dataMgr, const std::u16string& name) {
  if (!dataMgr || name.empty() || name.size() > kMaxUserWatermarkName) return E_FAIL;
  const std::u16string path = SubKeyPath(name);
  // Whether the name is new, and whether it fits, is settled before its key exists: a refused name
  // leaves no empty key behind.
  const Scan scan = ScanList();
  // Opened without creating, and before the create call below, after which every name would look
  // stored.
  const bool stored = static_cast<bool>(WmKey(path, KEY_READ, false));
  const int count = static_cast<int>(scan.entries.size());
  // An unknown capacity is -1, which no count is below, so new names are then refused while stored
  // ones can still be overwritten. Unlisted watermarks count towards the total.
  if (!stored && count >= GetCapacity(dataMgr)) return E_FAIL;
  // A new watermark goes to the end of the list (position N of N); one stored without a position
  // of its own takes the first free one, so that it is listed again.
  const bool unlisted = std::find(scan.unlisted.begin(), scan.unlisted.end(), name) != scan.unlisted.end();
  WmKey key(path, KEY_ALL_ACCESS, true);
  if (!key) return E_FAIL;
  if ((!stored || unlisted) && !key.SetDword(u"Order", FreeOrder(scan, name))) {
    // Only a key made by this call is removed again; one that was there before keeps its contents.
    if (!stored) DeleteKey(name);
    return E_FAIL;
  }
  for (const WmSetting& setting : kWmStoredSettings) {
    const std::u16string value = WideName(setting.name);
    // Settings that cannot be read are written as empty or zero, so every value is given a type
    // that StoredValueOf accepts later.
    const StoredValue current = CurrentValue(dataMgr, setting);
    switch (setting.kind) {
      case WmSettingKind::kName:
      case WmSettingKind::kWide: key.SetText(value.c_str(), current.text); break;
      case WmSettingKind::kFont:
        key.SetBinary(value.c_str(), current.bytes.data(), static_cast<DWORD>(current.bytes.size()));
        break;
      case WmSettingKind::kInt: key.SetDword(value.c_str(), current.number); break;
    }
  }
  return S_OK;
}

HRESULT CWaterMarkUserDef::Load(IDataMgr_UI* dataMgr, const std::u16string& name) {
  if (!dataMgr || !Exists(name)) return E_FAIL;
  WmKey key(SubKeyPath(name), KEY_READ, false);
  if (!key) return E_FAIL;
  // A value that is missing or of another type (written by another version, say) leaves its setting
  // as it is, so the definition can still be selected. A value the settings refuse (an option name
  // they do not have) puts every setting back as it was and fails the load: a refused definition is
  // never half applied.
  std::vector<std::optional<StoredValue>> values;
  // All stored values are read before the first setting changes, and the current ones are saved
  // next, so both sets are complete if the load has to be undone.
  for (const WmSetting& setting : kWmStoredSettings) values.push_back(StoredValueOf(key, setting));
  std::vector<StoredValue> before;
  for (const WmSetting& setting : kWmStoredSettings) before.push_back(CurrentValue(dataMgr, setting));
  std::u16string previousName;
  dataMgr->GetCurrentOptionW(kWmName, previousName);
  bool refused = dataMgr->SetCurrentOptionW(kWmName, name) != S_OK;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) refused = SetSetting(dataMgr, kWmStoredSettings[i], *values[i]) != S_OK || refused;
  if (refused) {
    SetWide(dataMgr, kWmName, previousName);
    for (std::size_t i = 0; i < before.size(); ++i) SetSetting(dataMgr, kWmStoredSettings[i], before[i]);
    return E_FAIL;
  }
  // Index 0 is kWmType, the first row of kWmStoredSettings.
  const std::string previousType = qv::Utf16ToUtf8(before[0].text);
  std::string pdl, layer, loadedType;
  // Read back from the settings, because a stored record without a type leaves the earlier one in
  // force.
  dataMgr->GetValue(kWmType, loadedType);
  // With PDLKind "PS", a change of type to "Bitmap" moves the layer from "Transparency" to
  // "Background". If the type was "Bitmap" before the load, the layer stays as it is.
  if (dataMgr->GetValue("PDLKind", pdl) == S_OK && pdl == "PS" &&
      dataMgr->GetValue("WatermarkOptions", layer) == S_OK && layer == "Transparency" && loadedType != previousType &&
      loadedType == "Bitmap")
    dataMgr->SetValue("WatermarkOptions", "Background");
  return S_OK;
}

// Names the settings whose value is present but has the wrong type or size, such as an angle
// stored as text; these are the values Load passes over. A watermark that is not listed gives an
// empty result.
std::vector<std::string> CWaterMarkUserDef::GetUnreadableValues(const std::u16string& name) {
  std::vector<std::string> unreadable;
  WmKey key(SubKeyPath(name), KEY_READ, false);
  if (!Exists(name) || !key) return unreadable;
  for (const WmSetting& setting : kWmStoredSettings) {
    const std::u16string valueName = WideName(setting.name);
    if (!key.Query(valueName.c_str())) continue;  // missing: an older writer's record, not a damaged one
    if (!StoredValueOf(key, setting)) unreadable.push_back(setting.name);
  }
  return unreadable;
}

// Counts the unlisted watermarks too, so it can exceed the number of non-empty names that
// Enumerate returns.
int CWaterMarkUserDef::GetCount() { return static_cast<int>(ScanList().entries.size()); }

// One less than the number of "Watermark" options: 11 options allow 10 stored watermarks. The
// result is -1 when the options cannot be read, and also when there are none.
int CWaterMarkUserDef::GetCapacity(IDataMgr_UI* dataMgr) {
  std::vector<std::string> options;
  if (!dataMgr || dataMgr->EnumOptions("Watermark", options, 0) != S_OK) return -1;
  return static_cast<int>(options.size()) - 1;
}

// The index in names is the position, and a position nobody holds is an empty string, so callers
// must skip blanks. On E_FAIL names still holds what was read.
HRESULT CWaterMarkUserDef::Enumerate(std::vector<std::u16string>& names) {
  Scan scan = ScanList();
  names = std::move(scan.names);
  return scan.complete ? S_OK : E_FAIL;
}

HRESULT CWaterMarkUserDef::DeleteKey(const std::u16string& name) {
  WmKey list(keyPath_, KEY_ALL_ACCESS, false);
  if (!list) return E_FAIL;
  // The path is relative to the list key, so the encoded name alone is enough.
  return RegDeleteKeyW(list.Get(), EncodeHexW(name).c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// --- the process's stores ---

namespace {

// Kept in functions, the lock and the two stores are built on first use and do not depend on the
// order in which other files' globals are initialised.
std::mutex& StoresLock() {
  static std::mutex lock;
  return lock;
}
std::unique_ptr<CWaterMarkPreDef>& PreDefStore() {
  static std::unique_ptr<CWaterMarkPreDef> store;
  return store;
}
std::unique_ptr<CWaterMarkUserDef>& UserDefStore() {
  static std::unique_ptr<CWaterMarkUserDef> store;
  return store;
}

}  // namespace

// The first call with a data manager builds the store; later calls return that same store whatever
// manager they pass. A null manager creates nothing and gives null until a store exists. The store
// keeps ownership, so callers must not delete the pointer.
CWaterMarkPreDef* GetWaterMarkPreDef(IDataMgr_UI* dataMgr) {
  std::lock_guard hold(StoresLock());
  auto& store = PreDefStore();
  if (!store && dataMgr) store = std::make_unique<CWaterMarkPreDef>(dataMgr, "WaterMarkDefaultList");
  return store.get();
}

// Works as GetWaterMarkPreDef does. The registry path is fixed by the printer handle of the
// manager that built the store, not by that of later callers.
CWaterMarkUserDef* GetWaterMarkUserDef(IDataMgr_UI* dataMgr) {
  std::lock_guard hold(StoresLock());
  auto& store = UserDefStore();
  if (!store && dataMgr) store = std::make_unique<CWaterMarkUserDef>(dataMgr, u"WaterMark");
  return store.get();
}

// Pointers handed out earlier are invalid after this; the next request builds each store again
// from the manager it is given.
void ResetWatermarkDefsForTest() {
  std::lock_guard hold(StoresLock());
  PreDefStore().reset();
  UserDefStore().reset();
}

}  // namespace Qvpf
