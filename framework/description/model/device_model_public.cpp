/*
 * Presents DEVMODEW members as named features by driving lookups, reads and writes from one
 * constant table. A feature name selects a row, the row's kind selects the conversion, and its
 * offset gives the bytes. GetOption and SetOption go through their Devmode versions, where a null
 * DEVMODE stands for the one the model holds. Returned pointers lead into static tables or storage
 * owned by the model, so callers free nothing and must not keep them longer than the model.
 * Favorites walk the same table, with one per-user string for a feature.
 */
#include "framework/description/model/device_model_public.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/byte_order.h"
#include "platform/base/wtext.h"

namespace Qvpf {
namespace {

constexpr PublicFieldOption kColorOptions[] = {{"Mono", 1}, {"Color", 2}};
constexpr PublicFieldOption kTTOptions[] = {{"Bitmap", 1}, {"SubDev", 3}, {"Download", 2}, {"DownloadOutline", 4}};
constexpr PublicFieldOption kICMMethodOptions[] = {{"None", 1}, {"System", 2}, {"Driver", 3}, {"Device", 4}};
constexpr PublicFieldOption kICMIntentOptions[] = {
    {"Saturate", 1}, {"Contrast", 2}, {"ColorIMetric", 3}, {"AbsColorIMetric", 4}};
constexpr PublicFieldOption kOrientationOptions[] = {{"Portrait", 1}, {"Landscape", 2}};
constexpr PublicFieldOption kDuplexOptions[] = {{"None", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}};
constexpr PublicFieldOption kCollateOptions[] = {{"On", 1}, {"Off", 0}};

// EnumOptions returns an array of string pointers, which the option tables cannot serve because a
// value sits between their names. Each list must repeat the names of its table in the same order.
constexpr LPCSTR kColorNames[] = {"Mono", "Color"};
constexpr LPCSTR kTTNames[] = {"Bitmap", "SubDev", "Download", "DownloadOutline"};
constexpr LPCSTR kICMMethodNames[] = {"None", "System", "Driver", "Device"};
constexpr LPCSTR kICMIntentNames[] = {"Saturate", "Contrast", "ColorIMetric", "AbsColorIMetric"};
constexpr LPCSTR kOrientationNames[] = {"Portrait", "Landscape"};
constexpr LPCSTR kDuplexNames[] = {"None", "DuplexLongEdge", "DuplexShortEdge"};
constexpr LPCSTR kCollateNames[] = {"On", "Off"};

using K = PublicFieldKind;

constexpr PublicDevmodeField Plain(const char* feature, K kind, std::size_t offset, WORD size, const char* text) {
  return {feature, kind, static_cast<WORD>(offset), size, text, {}, {}};
}
// Both arrays share N, so a name list shorter or longer than its option table does not compile.
// The row keeps spans to them, which is valid because the arrays have static storage.
template <std::size_t N>
constexpr PublicDevmodeField Enumerated(const char* feature, std::size_t offset, WORD size, const char* text,
                                        const PublicFieldOption (&options)[N], const LPCSTR (&names)[N]) {
  return {feature, K::Enumerated, static_cast<WORD>(offset), size, text, options, names};
}

// Row order is also the order in which favorites are saved and loaded. The default text is only
// what GetFeatureAttribute reports as DefaultOption; it is not written to a DEVMODE and need not
// be a number, as "Auto" shows.
const std::array<PublicDevmodeField, kPublicDevmodeFieldCount> kFields = {
    Plain("DMFields", K::Long, offsetof(DEVMODEW, dmFields), 4, "0"),
    Plain("dmPaperSize", K::Short, offsetof(DEVMODEW, dmPaperSize), 2, "A4"),
    Plain("PaperLength", K::Short, offsetof(DEVMODEW, dmPaperLength), 2, "210"),
    Plain("PaperWidth", K::Short, offsetof(DEVMODEW, dmPaperWidth), 2, "297"),
    Plain("dmFormName", K::Text, offsetof(DEVMODEW, dmFormName), CCHFORMNAME, "A4"),
    Plain("InputBin", K::Short, offsetof(DEVMODEW, dmDefaultSource), 2, "Auto"),
    Plain("AppZoomValue", K::Short, offsetof(DEVMODEW, dmScale), 2, "100"),
    Plain("Copies", K::Short, offsetof(DEVMODEW, dmCopies), 2, "1"),
    Enumerated("ColorMode", offsetof(DEVMODEW, dmColor), 2, "Color", kColorOptions, kColorNames),
    Enumerated("TTOption", offsetof(DEVMODEW, dmTTOption), 2, "SubDev", kTTOptions, kTTNames),
    Enumerated("ICMMethod", offsetof(DEVMODEW, dmICMMethod), 4, "None", kICMMethodOptions, kICMMethodNames),
    Enumerated("ICMIntent", offsetof(DEVMODEW, dmICMIntent), 4, "Contrast", kICMIntentOptions, kICMIntentNames),
    Enumerated("Orientation", offsetof(DEVMODEW, dmOrientation), 2, "Portrait", kOrientationOptions, kOrientationNames),
    Enumerated("Duplex", offsetof(DEVMODEW, dmDuplex), 2, "None", kDuplexOptions, kDuplexNames),
    Enumerated("Collate", offsetof(DEVMODEW, dmCollate), 2, "On", kCollateOptions, kCollateNames),
    Plain("PaperType", K::Short, offsetof(DEVMODEW, dmMediaType), 2, "None"),
    Plain("PrintQuality", K::Short, offsetof(DEVMODEW, dmPrintQuality), 2, "600"),
    Plain("YResolution", K::Short, offsetof(DEVMODEW, dmYResolution), 2, "600"),
};

// Must stay below kFields: objects in one source file are initialized in the order of their
// definition, and this loop reads the finished rows.
const std::array<LPCSTR, kPublicDevmodeFieldCount> kFeatureNames = [] {
  std::array<LPCSTR, kPublicDevmodeFieldCount> names{};
  for (std::size_t i = 0; i < kFields.size(); ++i) names[i] = kFields[i].feature;
  return names;
}();

// The bytes of the public part that a field may occupy: dmSize, and no more than the caller's
// buffer when it gives its size. 0 when dmSize itself lies outside the buffer.
std::size_t PublicPartLimit(const DEVMODEW* devmode, DWORD bufferSize) {
  // dmSize ends at byte 70 (64 for the device name, then three WORDs), so a stated buffer of 1 to
  // 69 bytes is too short to read it from.
  constexpr std::size_t kSizeEnd = offsetof(DEVMODEW, dmSize) + sizeof(WORD);
  if (bufferSize != 0 && bufferSize < kSizeEnd) return 0;
  std::size_t limit = qv::LoadLE<WORD>(reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmSize));
  if (bufferSize != 0) limit = std::min<std::size_t>(limit, bufferSize);
  return limit;
}

bool FieldFits(const PublicDevmodeField& field, const DEVMODEW* devmode, DWORD bufferSize) {
  // Compares the end of the field, not its start: dmFormName lies at 102 and takes 64 bytes, so it
  // needs a limit of at least 166.
  return field.offset + field.ByteSize() <= PublicPartLimit(devmode, bufferSize);
}

// The run-time library's conversion in its "C" locale: each byte is the character of that value.
std::u16string CLocaleToWide(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  // Going through unsigned char keeps bytes above 0x7F positive; with a signed char, 0xE9 would
  // become 0xFFE9 instead of 0x00E9.
  for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace

std::span<const PublicDevmodeField> PublicDevmodeFields() { return kFields; }

const PublicDevmodeField* FindPublicDevmodeField(std::string_view feature) {
  for (const auto& field : kFields)
    if (feature == field.feature) return &field;
  return nullptr;
}

// Keeps the pointer without copying the DEVMODE, so the caller's block must stay valid while the
// model uses it. Null is accepted; reads and writes of options then answer E_INVALIDARG unless
// they are given a DEVMODE.
CDeviceModel_public::CDeviceModel_public(DEVMODEW* devmode) : devmode_(devmode) {}

CDeviceModel_public::~CDeviceModel_public() = default;

// Each text gets its own heap array. When displayNames_ grows only the owning pointers move, so
// addresses handed out earlier remain valid. Repeated requests for one name add a new buffer each
// time.
const WCHAR* CDeviceModel_public::KeepWide(const std::u16string& text) {
  auto buffer = std::make_unique<WCHAR[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[text.size()] = u'\0';
  displayNames_.push_back(std::move(buffer));
  return displayNames_.back().get();
}

HRESULT CDeviceModel_public::EnumFeatures(LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  *names = const_cast<LPCSTR*>(kFeatureNames.data());
  *count = static_cast<DWORD>(kFeatureNames.size());
  return S_OK;
}

HRESULT CDeviceModel_public::EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  *names = nullptr;
  *count = 0;
  const PublicDevmodeField* field = feature ? FindPublicDevmodeField(feature) : nullptr;
  if (!field || field->kind != PublicFieldKind::Enumerated) return E_FAIL;
  *names = const_cast<LPCSTR*>(field->optionNames.data());
  *count = static_cast<DWORD>(field->optionNames.size());
  return S_OK;
}

HRESULT CDeviceModel_public::GetOption(LPCSTR feature, LPCSTR* option) {
  return GetOptionFromDevmode(nullptr, 0, feature, option);
}

// An enumerated value answers with a name from the static table; the other kinds answer with text
// kept in texts_, which lasts until the same feature is read again or the model is destroyed.
HRESULT CDeviceModel_public::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) {
  if (!devmode) {
    devmode = devmode_;
    size = 0;  // the model's own DEVMODE is trusted as far as its dmSize
  }
  if (!devmode || !feature || !option) return E_INVALIDARG;
  const PublicDevmodeField* field = FindPublicDevmodeField(feature);
  if (!field || !FieldFits(*field, devmode, size)) return E_FAIL;
  const BYTE* at = reinterpret_cast<const BYTE*>(devmode) + field->offset;

  std::string text;
  switch (field->kind) {
    case PublicFieldKind::Short: text = std::to_string(qv::LoadLE<SHORT>(at)); break;
    case PublicFieldKind::Long: text = std::to_string(qv::LoadLE<LONG>(at)); break;
    case PublicFieldKind::Text: {
      // At most the field's units; a name that fills the field has no terminator of its own.
      WCHAR wide[CCHFORMNAME + 1] = {};
      // The array starts zeroed and has one unit more than the field, so even 32 units without a
      // zero leave wide[32] as the terminator.
      for (std::size_t i = 0; i < field->size; ++i) {
        wide[i] = static_cast<WCHAR>(qv::LoadLE<WORD>(at + i * sizeof(WCHAR)));
        if (wide[i] == u'\0') break;
      }
      char narrow[256] = {};
      std::size_t converted = 0;
      // With _TRUNCATE, a result that does not fit is reported as STRUNCATE, not through the
      // invalid parameter handler. That and a character the current locale cannot express both end
      // in E_FAIL.
      if (wcstombs_s(&converted, narrow, sizeof(narrow), wide, _TRUNCATE) != 0) return E_FAIL;
      text = narrow;
      break;
    }
    case PublicFieldKind::Enumerated: {
      DWORD value = field->size == 2 ? qv::LoadLE<WORD>(at) : qv::LoadLE<DWORD>(at);
      for (const auto& candidate : field->options) {
        if (candidate.value == value) {
          *option = candidate.name;
          return S_OK;
        }
      }
      return E_FAIL;
    }
  }
  // Map nodes do not move, so texts of other features stay valid when an entry is added. Assigning
  // here replaces the text returned earlier for this feature.
  std::string& stored = texts_[field->feature];
  stored = std::move(text);
  *option = stored.c_str();
  return S_OK;
}

HRESULT CDeviceModel_public::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

// The counterpart of GetOptionFromDevmode, with the same meaning of a null DEVMODE. Only the bytes
// of the named field are written.
HRESULT CDeviceModel_public::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (!devmode) {
    devmode = devmode_;
    size = 0;
  }
  if (!devmode || !pair || !pair->pszFeature || !pair->pszOption) return E_INVALIDARG;
  const PublicDevmodeField* field = FindPublicDevmodeField(pair->pszFeature);
  if (!field) return E_FAIL;
  if (result) *result = 0;
  if (!FieldFits(*field, devmode, size)) return E_FAIL;
  BYTE* at = reinterpret_cast<BYTE*>(devmode) + field->offset;

  switch (field->kind) {
    case PublicFieldKind::Short:
    case PublicFieldKind::Long: {
      // Only a whole decimal number, with at least one digit, that fits the field is a value of
      // it: a name such as "Tray1" or a lone "-" would otherwise be stored as 0.
      const char* digits = pair->pszOption + (pair->pszOption[0] == '-' ? 1 : 0);
      int number = 0;
      if (!*digits || !ParseSignedDecimalA(pair->pszOption, &number)) return E_FAIL;
      if (field->kind == PublicFieldKind::Short) {
        // Without this range test the cast would wrap: 40000 would be stored as -25536.
        if (number < SHRT_MIN || number > SHRT_MAX) return E_FAIL;
        qv::StoreLE<SHORT>(at, static_cast<SHORT>(number));
      } else {
        qv::StoreLE<LONG>(at, static_cast<LONG>(number));
      }
      break;
    }
    case PublicFieldKind::Text: {
      std::u16string wide = CLocaleToWide(pair->pszOption);
      // The field keeps its terminator: a longer name is refused rather than cut.
      if (wide.size() >= field->size) return E_FAIL;
      // Writes the whole field, not just the name: "A4" stores two letters and 30 zero units, so
      // nothing of a longer earlier name remains.
      for (std::size_t i = 0; i < field->size; ++i)
        qv::StoreLE<WORD>(at + i * sizeof(WCHAR), i < wide.size() ? static_cast<WORD>(wide[i]) : 0);
      break;
    }
    case PublicFieldKind::Enumerated:
      for (const auto& candidate : field->options) {
        if (std::strcmp(candidate.name, pair->pszOption) != 0) continue;
        if (field->size == 2) qv::StoreLE<WORD>(at, static_cast<WORD>(candidate.value));
        else qv::StoreLE<DWORD>(at, candidate.value);
        break;
      }
      break;
  }
  return S_OK;
}

// Handles the first pair only, and *written = 1 tells the caller so.
HRESULT CDeviceModel_public::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                        DWORD* result) {
  if (resolveConflicts && pairCount != 1) return E_FAIL;
  if (!pairs || pairCount == 0) return E_INVALIDARG;
  HRESULT hr = SetOptionInDevmode(devmode, size, &pairs[0], nullptr);
  if (FAILED(hr)) return hr;
  if (result) *result = 0;
  if (written) *written = 1;
  return S_OK;
}

// Sizes are in bytes and include the terminator: DisplayName of "Copies" is 7 units, so 14, and
// DefaultOption "600" is 4. A display name lives in the model; a default text is static.
HRESULT CDeviceModel_public::GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data,
                                                 DWORD* size) {
  if (!feature || !attribute || !data) return E_INVALIDARG;
  const PublicDevmodeField* field = FindPublicDevmodeField(feature);
  if (!field) return E_INVALIDARG;
  std::string_view name = attribute;
  if (name == "DisplayName") {
    std::u16string wide = CLocaleToWide(field->feature);
    *data = reinterpret_cast<BYTE*>(const_cast<WCHAR*>(KeepWide(wide)));
    if (type) *type = kADT_UNICODE;
    if (size) *size = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  if (name == "DefaultOption") {
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(field->defaultText));
    if (type) *type = kADT_ASCII;
    if (size) *size = static_cast<DWORD>(std::strlen(field->defaultText) + 1);
    return S_OK;
  }
  if (name == "OpenGroupType") {
    static const char kEmpty[2] = "";
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(kEmpty));
    if (type) *type = kADT_ASCII;
    if (size) *size = 2;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CDeviceModel_public::GetBaseAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }

// Only enumerated features have options to name. Unlike GetFeatureAttribute, an unsupported
// attribute answers E_INVALIDARG here. "Landscape" gives a size of 20, which is ten wide units.
HRESULT CDeviceModel_public::GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type,
                                                BYTE** data, DWORD* size) {
  if (!feature || !option || !attribute || !data) return E_INVALIDARG;
  if (std::string_view(attribute) != "DisplayName") return E_INVALIDARG;
  const PublicDevmodeField* field = FindPublicDevmodeField(feature);
  if (!field || field->kind != PublicFieldKind::Enumerated) return E_INVALIDARG;
  auto it = std::find_if(field->options.begin(), field->options.end(),
                         [&](const PublicFieldOption& candidate) { return std::strcmp(candidate.name, option) == 0; });
  if (it == field->options.end()) return E_INVALIDARG;
  std::u16string wide = CLocaleToWide(it->name);
  *data = reinterpret_cast<BYTE*>(const_cast<WCHAR*>(KeepWide(wide)));
  if (type) *type = kADT_UNICODE;
  if (size) *size = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

void CDeviceModel_public::SetPublicDevmode(DEVMODEW* devmode) { devmode_ = devmode; }

// Returns false only when a write fails. Having nothing to do, without a printer or a name, counts
// as success.
bool CDeviceModel_public::SaveFavoriteOptions(HANDLE printer, std::u16string settingName) {
  if (!printer || settingName.empty()) return true;
  const std::u16string subKey = MakeFavoriteSubKey(settingName);
  bool written = true;
  for (const auto& field : kFields) {
    LPCSTR option = nullptr;
    // A field outside dmSize, or one whose value has no name, is skipped and does not make the
    // save fail.
    if (GetOption(field.feature, &option) != S_OK) continue;
    // The write stands left of &&, so one failure does not stop the later features from being
    // written.
    written = WritePerUserString(printer, subKey, qv::Utf8ToUtf16(field.feature), qv::Utf8ToUtf16(option)) && written;
  }
  return written;
}

// Applies the values that are found, in table order. A missing value keeps the current field, and
// the status of SetOption is ignored, so one refused value does not stop the rest.
void CDeviceModel_public::LoadFavoriteOptions(HANDLE printer, std::u16string settingName) {
  if (!printer || settingName.empty()) return;
  const std::u16string subKey = MakeFavoriteSubKey(settingName);
  for (const auto& field : kFields) {
    std::u16string value;
    if (!ReadPerUserString(printer, subKey, qv::Utf8ToUtf16(field.feature), value)) continue;
    std::string option = WideToUtf8(value);
    PRINT_FEATURE_OPTION pair = {field.feature, option.c_str()};
    DWORD result = 0;
    SetOption(&pair, &result);
  }
}

}  // namespace Qvpf
