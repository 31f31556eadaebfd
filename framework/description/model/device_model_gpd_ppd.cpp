/*
 * Answers feature and option requests by forwarding them to the core driver's helper interface,
 * each call wrapped in GuardCoreCall. The common class does the forwarding and the saved-settings
 * work, and the two derived classes differ in which helper setter they accept and in whether
 * attributes are answered. Saving and loading favourites both start from GetFavoriteFeatureNames,
 * so they cover the same features by the same rule. The helper is borrowed: it is never released
 * here and has to outlive its use by the model.
 */
#include "framework/description/model/device_model_gpd_ppd.h"

#include <algorithm>
#include <cstring>

#include "framework/description/model/device_model_public.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/per_user_printer_keys.h"

namespace Qvpf {
namespace {

// The run-time library's conversion in its "C" locale: each byte is the character of that value.
std::u16string CLocaleToWide(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  // The step through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes U+00E9, where a
  // signed char would widen to 0xFFE9.
  for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

bool IsPercentName(LPCSTR name) { return name && name[0] == '%'; }

}  // namespace

CDeviceModel_GpdPpd::CDeviceModel_GpdPpd(IPrintCoreHelper* helper) : helper_(helper) {}

CDeviceModel_GpdPpd::~CDeviceModel_GpdPpd() = default;

// The returned pointer stays valid while the list grows, since growth moves the unique_ptrs and
// not the buffers. Nothing is reused: each call adds one more buffer, even for a text seen before.
const WCHAR* CDeviceModel_GpdPpd::KeepWide(const std::u16string& text) {
  auto buffer = std::make_unique<WCHAR[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[text.size()] = u'\0';
  displayNames_.push_back(std::move(buffer));
  return displayNames_.back().get();
}

HRESULT CDeviceModel_GpdPpd::EnumFeatures(LPCSTR** names, DWORD* count) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall([&] { return helper_->EnumFeatures(names, count); });
}

HRESULT CDeviceModel_GpdPpd::EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall([&] { return helper_->EnumOptions(feature, names, count); });
}

HRESULT CDeviceModel_GpdPpd::GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall([&] { return helper_->GetFontSubstitution(trueTypeFont, deviceFont); });
}

HRESULT CDeviceModel_GpdPpd::SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall([&] { return helper_->SetFontSubstitution(trueTypeFont, deviceFont); });
}

HRESULT CDeviceModel_GpdPpd::GetOption(LPCSTR feature, LPCSTR* option) {
  if (!helper_) return E_FAIL;
  // The null DEVMODE with size 0 asks for the current option. GetOptionFromDevmode makes the same
  // helper call with a DEVMODE of the caller's.
  return qv::GuardCoreCall([&] { return helper_->GetOption(nullptr, 0, feature, option); });
}

HRESULT CDeviceModel_GpdPpd::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall([&] { return helper_->GetOption(devmode, size, feature, option); });
}

HRESULT CDeviceModel_GpdPpd::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (!helper_) return E_FAIL;
  // The helper reports how many pairs it wrote. With one pair the count adds nothing, so it is
  // dropped and the caller gets the HRESULT and `result`.
  DWORD written = 0;
  return qv::GuardCoreCall([&] { return helper_->SetOptions(nullptr, 0, TRUE, pair, 1, &written, result); });
}

HRESULT CDeviceModel_GpdPpd::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                        DWORD* result) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall(
      [&] { return helper_->SetOptions(devmode, size, resolveConflicts, pairs, pairCount, written, result); });
}

// GetFavoriteFeatureNames calls this through the virtual table. On Unidrv the E_FAIL makes it keep
// the name, so no feature is dropped there as an installable option.
HRESULT CDeviceModel_GpdPpd::GetFeatureAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel_GpdPpd::GetBaseAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel_GpdPpd::GetOptionAttribute(LPCSTR, LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }

bool CDeviceModel_GpdPpd::GetFavoriteFeatureNames(std::vector<std::string>& names) {
  names.clear();
  LPCSTR* features = nullptr;
  DWORD count = 0;
  // An empty list with a null pointer is accepted and gives no names with true. A null pointer
  // with a count above 0 is a failure.
  if (EnumFeatures(&features, &count) != S_OK || (count != 0 && !features)) return false;
  for (DWORD i = 0; i < count; ++i)
    if (features[i]) names.emplace_back(features[i]);

  for (const auto& field : PublicDevmodeFields()) {
    auto it = std::find(names.begin(), names.end(), field.feature);
    if (it != names.end()) names.erase(it);
  }
  std::erase_if(names, [&](const std::string& name) {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    if (GetFeatureAttribute(name.c_str(), "OpenGroupType", &type, &data, &size) != S_OK || !data) return false;
    const char* text = reinterpret_cast<const char*>(data);
    // The compared length is bounded by the reported size, so an answer without a terminator is
    // not read past its end. "InstallableOptions" matches with size 18, or with size 19 when a NUL
    // follows.
    return std::string_view(text, strnlen(text, size)) == "InstallableOptions";
  });
  return true;
}

bool CDeviceModel_GpdPpd::SaveFavoriteOptions(HANDLE printer, std::u16string settingName) {
  std::vector<std::string> names;
  // No printer, no name or no feature list means there is nothing to write, which counts as
  // success.
  if (!printer || settingName.empty() || !GetFavoriteFeatureNames(names)) return true;
  const std::u16string subKey = MakeFavoriteSubKey(settingName);
  bool written = true;
  for (const auto& name : names) {
    LPCSTR option = nullptr;
    if (GetOption(name.c_str(), &option) != S_OK || !option) continue;
    // The write stands before the &&, so one failed value does not stop the remaining ones from
    // being written. With the operands swapped, the first failure would skip all later writes.
    written = WritePerUserString(printer, subKey, qv::Utf8ToUtf16(name), qv::Utf8ToUtf16(option)) && written;
  }
  return written;
}

// Sets the stored options one by one in the order of the name list. Each goes through SetOption,
// which lets the core resolve conflicts, so a later option may change an earlier one. A feature
// without a stored value keeps its current option, and a refused option does not stop the loop.
void CDeviceModel_GpdPpd::LoadFavoriteOptions(HANDLE printer, std::u16string settingName) {
  std::vector<std::string> names;
  if (!printer || settingName.empty() || !GetFavoriteFeatureNames(names)) return;
  const std::u16string subKey = MakeFavoriteSubKey(settingName);
  for (const auto& name : names) {
    std::u16string value;
    if (!ReadPerUserString(printer, subKey, qv::Utf8ToUtf16(name), value)) continue;
    std::string option = WideToUtf8(value);
    // The pair only points into `name` and `option`, so both have to live until SetOption returns.
    PRINT_FEATURE_OPTION pair = {name.c_str(), option.c_str()};
    DWORD result = 0;
    SetOption(&pair, &result);
  }
}

CDeviceModel_Gpd::CDeviceModel_Gpd(IPrintCoreHelperUni* helper) : CDeviceModel_GpdPpd(helper) {}

void CDeviceModel_Gpd::SetGpdHelper(IPrintCoreHelperUni* helper) { helper_ = helper; }

CDeviceModel_Ppd::CDeviceModel_Ppd(IPrintCoreHelperPS* helper) : CDeviceModel_GpdPpd(helper) {}

void CDeviceModel_Ppd::SetPpdHelper(IPrintCoreHelperPS* helper) { helper_ = helper; }

// The callers have already checked that `keyword` and `data` are not null; `type` and `size` may
// be null. The size is in bytes and includes the terminator: "%Abc" has 4 characters and gives (4
// + 1) * 2 = 10.
HRESULT CDeviceModel_Ppd::KeywordDisplayName(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  std::u16string wide = CLocaleToWide(keyword);
  *data = reinterpret_cast<BYTE*>(const_cast<WCHAR*>(KeepWide(wide)));
  if (type) *type = kADT_UNICODE;
  if (size) *size = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

HRESULT CDeviceModel_Ppd::GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  if (!helper_) return E_FAIL;
  // Only the display name of a '%' feature is made here; its other attributes still go to the
  // core. The null tests come before strcmp and the write to `data`, and a request that fails them
  // is passed on as it is.
  if (IsPercentName(feature) && attribute && data && std::strcmp(attribute, "DisplayName") == 0)
    return KeywordDisplayName(feature, type, data, size);
  return qv::GuardCoreCall([&] { return Ps()->GetFeatureAttribute(feature, attribute, type, data, size); });
}

HRESULT CDeviceModel_Ppd::GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  if (!helper_) return E_FAIL;
  return qv::GuardCoreCall([&] { return Ps()->GetBaseAttribute(attribute, type, data, size); });
}

HRESULT CDeviceModel_Ppd::GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                             DWORD* size) {
  if (!helper_) return E_FAIL;
  // The feature's '%' decides the case, but the text returned is the option keyword.
  if (IsPercentName(feature) && option && attribute && data && std::strcmp(attribute, "DisplayName") == 0)
    return KeywordDisplayName(option, type, data, size);
  return qv::GuardCoreCall([&] { return Ps()->GetOptionAttribute(feature, option, attribute, type, data, size); });
}

}  // namespace Qvpf
