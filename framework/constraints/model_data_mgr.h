// CModelDataMgr: a small data manager over a device model manager, a constraint handler and a
// resource handler, for qvhost and tests, where the user-interface plug-in's CDataMgr is not at
// hand. It forwards each operation to the one of the three that answers it, as CDataMgr does; it
// owns none of them.
#pragma once

#include <string>
#include <vector>

#include "framework/constraints/data_mgr_interface.h"

class IResourceHandler;

namespace Qvpf {

class ICstHandler;

class CModelDataMgr : public IDataMgr {
 public:
  // The handler and the resource handler may be null: their operations then fail.
  CModelDataMgr(CDeviceModelMgr* manager, ICstHandler* handler, IResourceHandler* resources)
      : manager_(manager), handler_(handler), resources_(resources) {}

  CDeviceModelMgr* GetModelMgr() override { return manager_; }
  HRESULT GetValue(const std::string& feature, std::string& value) override;
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override;
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override;
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override;
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& values) override;
  HRESULT GetGlobalKeyword(const std::string& keyword, std::string& value) override;
  HANDLE GetPrinterHandle() override;
  // "String" and "Layout": the description's default libraries of that kind.
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override;
  bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) override;
  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override;
  HRESULT WhyConstrained(const std::string& feature, const std::string& option, CWhyCstInfo& info) override;
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override;

 private:
  CDeviceModelMgr* manager_;
  ICstHandler* handler_;
  IResourceHandler* resources_;
};

}  // namespace Qvpf
