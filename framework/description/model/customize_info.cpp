#include "framework/description/model/customize_info.h"

#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/support/printer_driver_data.h"

namespace Qvpf {

int CCustomizeState::SetFromKeyword(const std::string& text) {
  if (text == "None") {
    flags_ = kNone;
  } else if (text == "DefaultOption") {
    flags_ = static_cast<WORD>(flags_ | kCustomDefault);
  } else if (text == "NotChange") {
    flags_ = static_cast<WORD>(flags_ | kCustomDefault | kLocked);
  } else {
    return 1;
  }
  return 0;
}

HRESULT CCustomizeInfo::GetFeatureValues(const std::string& feature, const std::string& keyword,
                                         std::vector<std::string>& values) {
  if (manager_) return manager_->GetFeatureAttributeValues(feature, keyword, values);
  if (accessor_) {
    return accessor_->GetFeatureAttributeValues(feature, keyword == "DefaultOption" ? "*DefaultOption:" : keyword,
                                                values);
  }
  return E_FAIL;
}

bool CCustomizeInfo::GetCustomizeFlag(const std::string& feature, std::string& flag) {
  std::vector<std::string> values;
  if (GetFeatureValues(feature, "*CustomizeFlag:", values) != S_OK || values.empty()) return false;
  flag = values.front();
  return true;
}

bool CCustomizeInfo::GetDefaultOption(const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (GetFeatureValues(feature, "DefaultOption", values) != S_OK || values.empty()) return false;
  option = values.front();
  return true;
}

bool CCustomizeInfo::ReadState(const std::string& feature, CCustomizeState& state) {
  std::string flag;
  if (!GetCustomizeFlag(feature, flag)) return false;
  state.SetFromKeyword(flag);
  return true;
}

bool CCustomizeInfo::IsNotChangeFeature(const std::string& feature) {
  CCustomizeState state;
  return ReadState(feature, state) && state.IsLocked();
}

bool CCustomizeInfo::HasCustomizedDefault(const std::string& feature) {
  CCustomizeState state;
  return ReadState(feature, state) && state.HasCustomDefault();
}

bool CCustomizeInfo::IsFixedToOption(const std::string& feature, const std::string& option) {
  std::string defaultOption;
  return IsNotChangeFeature(feature) && GetDefaultOption(feature, defaultOption) && defaultOption == option;
}

bool CCustomizeInfo::IsDefaultAndCurrentOption(const std::string& feature, const std::string& option) {
  if (!manager_) return false;
  std::string current, defaultOption;
  return manager_->GetCurrentOption(feature, current) == S_OK && GetDefaultOption(feature, defaultOption) &&
         option == current && option == defaultOption;
}

HRESULT CDriverCustomizeInfo::ReadRootKeyword(const std::string& keyword, std::string& value) {
  if (manager_) return manager_->GetDeviceAttributeText(keyword, value);
  if (accessor_) return accessor_->GetRootKeywordValue(keyword, value);
  return E_FAIL;
}

bool CDriverCustomizeInfo::DetectFromDescription() {
  if (!manager_ && !accessor_) return false;
  std::string productId, flag;
  if (ReadRootKeyword("*PDCTID:", productId) == S_OK && !productId.empty()) {
    kind_ = kByProductId;
  } else if (ReadRootKeyword("*CustomizedDriver:", flag) == S_OK && flag == "True") {
    kind_ = kByDescriptionFlag;
  }
  return true;
}

bool CDriverCustomizeInfo::Detect() {
  kind_ = kNotCustomized;
  if (!DetectFromDescription()) {
    DWORD kind = 0;
    if (!GetPrinterDataDword(printer_, u"", u"CustomizedDriver", &kind)) return false;
    kind_ = kind;
  }
  decided_ = 1;
  return true;
}

bool CDriverCustomizeInfo::IsCustomized(DWORD* decided) {
  if (!decided_) Detect();
  if (decided) *decided = decided_;
  return kind_ != kNotCustomized;
}

bool CDriverCustomizeInfo::WriteCustomizedDriverFlag() {
  if (!decided_ && !Detect()) return false;
  return SetPrinterDataDword(printer_, u"", u"CustomizedDriver", kind_);
}

}  // namespace Qvpf
