/*
 * Stands between the constraint rules and the device model: reads of a feature's current option
 * try the overlay first, while lists and attributes go straight to the manager. The tentative
 * setters all end in one map of narrow text, so wide and integer values are converted on the way
 * in and a wide read converts back. The manager is a bare pointer that is not deleted here;
 * without one, the forwarded calls answer E_FAIL.
 */
#include "framework/constraints/cst_dmm.h"

#include <cstring>

#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"

namespace Qvpf {

// Features other than "PageOrder" count as available even without a manager. For "PageOrder" a
// missing manager, a failed call or a null list gives false.
bool CCstDMM::IsFeatureAvailable(const std::string& feature) {
  if (feature != "PageOrder") return true;
  const char** names = nullptr;
  DWORD count = 0;
  if (!manager_ || manager_->GetFeatureList(&names, &count) != S_OK || !names) return false;
  for (DWORD i = 0; i < count; ++i)
    if (names[i] && feature == names[i]) return true;
  return false;
}

HRESULT CCstDMM::GetFeatureNames(std::vector<std::string>& names) {
  return manager_ ? manager_->GetFeatureNames(names) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNameList(const std::string& feature, std::list<std::string>& names, int filter) {
  return manager_ ? manager_->GetOptionNames(feature, names, filter) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNames(const std::string& feature, std::vector<std::string>& names, int filter) {
  return manager_ ? manager_->GetOptionNames(feature, names, filter) : E_FAIL;
}

HRESULT CCstDMM::GetDeviceAttributeText(const std::string& keyword, std::string& text) {
  return manager_ ? manager_->GetDeviceAttributeText(keyword, text) : E_FAIL;
}

HRESULT CCstDMM::GetFeatureAttributeValues(const std::string& feature, const std::string& keyword,
                                           std::vector<std::string>& values) {
  return manager_ ? manager_->GetFeatureAttributeValues(feature, keyword, values) : E_FAIL;
}

HRESULT CCstDMM::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                          const std::string& keyword, std::vector<std::string>& values) {
  return manager_ ? manager_->GetOptionAttributeValues(feature, option, keyword, values) : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOptionW(const std::string& feature, std::u16string& option) {
  auto it = overlay_.find(feature);
  if (it == overlay_.end()) return manager_ ? manager_->GetCurrentOptionW(feature, option) : E_FAIL;
  // Converted into a local first, so that a failure leaves the caller's `option` as it was.
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(it->second, wide)) return E_FAIL;
  option = std::move(wide);
  return S_OK;
}

HRESULT CCstDMM::GetCurrentOption(const std::string& feature, std::string& option) {
  auto it = overlay_.find(feature);
  if (it == overlay_.end()) return GetCommittedOption(feature, option);
  option = it->second;
  return S_OK;
}

HRESULT CCstDMM::GetCommittedOption(const std::string& feature, std::string& option) {
  return manager_ ? manager_->GetCurrentOption(feature, option) : E_FAIL;
}

HRESULT CCstDMM::SetTentativeOptionW(const std::string& feature, const std::u16string& option) {
  std::string text;
  if (!qv::TryUtf16ToUtf8(option, text)) return E_FAIL;
  return SetTentativeOption(feature, text);
}

HRESULT CCstDMM::SetTentativeOptionInt(const std::string& feature, int value) {
  return SetTentativeOption(feature, std::to_string(value));
}

HRESULT CCstDMM::SetTentativeOption(const std::string& feature, const std::string& option) {
  overlay_[feature] = option;
  return S_OK;
}

void CCstDMM::BindDeviceModel(CDeviceModelMgr* manager) {
  manager_ = manager;
  // These options were tried against the previous model and would hide the new model's own in
  // GetCurrentOption. The macro switch map stays set.
  overlay_.clear();
}

bool CCstDMM::IsCustomizedDriver() { return manager_ && manager_->IsCustomizedDriver(); }

bool CCstDMM::IsNotChangeFeature(const std::string& feature) {
  if (!manager_) return false;
  // Built afresh on each call from the bound manager, so a rebind needs no refresh here.
  CCustomizeInfo info(manager_);
  return info.IsNotChangeFeature(feature);
}

}  // namespace Qvpf
