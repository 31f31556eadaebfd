#include "framework/settings/stores/device_portal.h"

#include <cstdlib>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_convert.h"

namespace Qvpf {

namespace {

constexpr char16_t kAccountMode[] = u"AccountMode";
constexpr char16_t kAccountModeValue[] = u"OEMJobAccountMode";
constexpr char16_t kAccountInfoValue[] = u"OEMJobAccountInfo";
constexpr char16_t kFlagsKey[] = u"Flags";

struct TextSetting {
  const char16_t* setting;
  const char16_t* key;
};
constexpr TextSetting kTextSettings[] = {
    {u"JobOwnerName_Admin", u"UserId"},
    {u"AccountID_Admin", u"AccountId"},
    {u"JobOwnerNamePassword_Admin", u"Password"},
    {u"BillingID_Admin", u"ChargeUserId"},
    {u"BillingIDPassword_Admin", u"ChargePassword"},
};

struct SwitchSetting {
  const char16_t* setting;
  DWORD bit;
  const char16_t* whenSet;
  const char16_t* whenClear;
};
constexpr SwitchSetting kSwitchSettings[] = {
    {u"SpecifyJobOwnerName_Admin", 0x1, u"EnterName", u"LoginName"},
    {u"AccountPopup_Admin", 0x2, u"On", u"Off"},
    {u"DisplayPreviousAccountSettings_Admin", 0x4, u"True", u"False"},
    {u"HideJobOwnerName_Admin", 0x8, u"True", u"False"},
    {u"HideAccountID_Admin", 0x10, u"True", u"False"},
};

}  // namespace

bool CDevicePortal::IsPortalSetting(const std::u16string& name) {
  if (name == kAccountMode) return true;
  for (const auto& row : kSwitchSettings)
    if (name == row.setting) return true;
  for (const auto& row : kTextSettings)
    if (name == row.setting) return true;
  return false;
}

bool CDevicePortal::GetPortalValue(const std::u16string& name, std::u16string& value) {
  if (!IsPortalSetting(name)) return false;
  auto it = values_.find(name);
  if (it == values_.end()) return false;
  value = it->second;
  return true;
}

bool CDevicePortal::SetPortalValue(const std::u16string& name, const std::u16string& value) {
  if (!IsPortalSetting(name)) return false;
  values_[name] = value;
  return true;
}

bool CDevicePortal::LoadPortalValues(HANDLE printer) {
  DWORD mode = 0;
  if (GetPrinterDataDword(printer, u"", kAccountModeValue, &mode))
    values_[kAccountMode] = mode == 1 ? u"User" : u"Administrator";

  std::vector<std::u16string> lines;
  if (GetPrinterDataMultiSz(printer, u"", kAccountInfoValue, &lines)) {
    bool flagsSeen = false;
    long flags = 0;
    for (const std::u16string& line : lines) {
      const std::size_t equals = line.find(u'=');
      if (equals == std::u16string::npos) continue;
      const std::u16string key = line.substr(0, equals);
      const std::u16string value = line.substr(equals + 1);
      if (key == kFlagsKey) {
        flagsSeen = true;
        // As atol reads it, but an out-of-range number is clamped rather than undefined.
        flags = std::strtol(WideToUtf8(value).c_str(), nullptr, 10);
        continue;
      }
      for (const auto& row : kTextSettings) {
        if (key == row.key) {
          values_[row.setting] = value;
          break;
        }
      }
    }
    if (flagsSeen) {
      for (const auto& row : kSwitchSettings)
        values_[row.setting] = (static_cast<DWORD>(flags) & row.bit) ? row.whenSet : row.whenClear;
    }
  }
  return true;
}

bool CDevicePortal::SavePortalValues(HANDLE printer) {
  auto held = [this](const char16_t* name) -> const std::u16string* {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
  };
  const std::u16string* mode = held(kAccountMode);
  if (!SetPrinterDataDword(printer, u"", kAccountModeValue, mode && *mode == u"User" ? 1 : 0)) return false;

  DWORD flags = 0;
  for (const auto& row : kSwitchSettings) {
    const std::u16string* value = held(row.setting);
    if (value && *value == row.whenSet) flags |= row.bit;
  }
  std::vector<std::u16string> lines;
  lines.push_back(std::u16string(kFlagsKey) + u"=" + qv::Utf8ToUtf16(std::to_string(flags)));
  for (const auto& row : kTextSettings) {
    if (const std::u16string* value = held(row.setting)) lines.push_back(std::u16string(row.key) + u"=" + *value);
  }
  return SetPrinterDataMultiSz(printer, u"", kAccountInfoValue, lines);
}

}  // namespace Qvpf
