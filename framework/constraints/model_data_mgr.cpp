#include "framework/constraints/model_data_mgr.h"

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {

HRESULT CModelDataMgr::GetValue(const std::string& feature, std::string& value) {
  if (manager_ && manager_->GetCurrentOption(feature, value) == S_OK) return S_OK;
  value.clear();
  return E_FAIL;
}

HRESULT CModelDataMgr::GetCurrentOptionW(const std::string& feature, std::u16string& value) {
  if (manager_ && manager_->GetCurrentOptionW(feature, value) == S_OK) return S_OK;
  value.clear();
  return E_FAIL;
}

bool CModelDataMgr::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  if (manager_ && manager_->GetFeatureDisplayName(feature, name)) return true;
  name.clear();
  return false;
}

bool CModelDataMgr::GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) {
  if (manager_ && manager_->GetOptionDisplayName(feature, option, name)) return true;
  name.clear();
  return false;
}

HRESULT CModelDataMgr::GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                                         std::vector<std::string>& values) {
  values.clear();
  if (!manager_) return E_FAIL;
  const HRESULT result = manager_->GetFeatureAttributeValues(feature, keyword, values);
  if (FAILED(result)) values.clear();
  return result;
}

HRESULT CModelDataMgr::GetGlobalKeyword(const std::string& keyword, std::string& value) {
  value.clear();
  if (!manager_) return E_FAIL;
  const HRESULT result = manager_->GetDeviceAttributeText(keyword, value);
  if (FAILED(result)) value.clear();
  return result;
}

HANDLE CModelDataMgr::GetPrinterHandle() { return manager_ ? manager_->GetPrinterHandle() : nullptr; }

HRESULT CModelDataMgr::GetResourceDllName(const std::u16string& kind, std::u16string& name) {
  name.clear();
  if (manager_ && GetDefaultResourceDll(manager_->GetDescription(), kind, name)) return S_OK;
  name.clear();
  return E_FAIL;
}

bool CModelDataMgr::LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) {
  if (resources_ && resources_->LoadStringFromDlls(libraries, id, text)) return true;
  text.clear();
  return false;
}

HRESULT CModelDataMgr::EvaluateMacro(const std::string& macro, const std::string& feature,
                                     std::vector<std::string>& options) {
  options.clear();
  return handler_ && handler_->EvaluateMacro(macro, feature, options) ? S_OK : E_FAIL;
}

HRESULT CModelDataMgr::WhyConstrained(const std::string& feature, const std::string& option, CWhyCstInfo& info) {
  return handler_ && handler_->WhyConstrained(0, 0, feature, option, info) ? S_OK : E_FAIL;
}

HRESULT CModelDataMgr::ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                                            CFinalSolutionsInfo& info) {
  return handler_ && handler_->ResolveAndCheckLocks(0, 0, feature, option, info) ? S_OK : E_FAIL;
}

}  // namespace Qvpf
