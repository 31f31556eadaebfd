// CFakeDataMgr: the small data manager that tests of the conflict messages and of the constraint
// engine use in place of the user-interface plug-in's CDataMgr. Values and display names come from a
// device model manager; the description's keywords, resource libraries, strings and macro answers
// from tables the test fills in. The constraint queries answer what the test scripts, E_NOTIMPL
// until it scripts them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/model/device_model_mgr.h"

namespace Qvpf::test {

class CFakeDataMgr : public IDataMgr {
 public:
  CFakeDataMgr(CDeviceModelMgr& manager, HANDLE printer) : manager_(manager), printer_(printer) {}

  // (feature, keyword) -> values; (keyword) -> value; kind -> library; (libraries, id) -> text;
  // (macro, feature) -> options.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> featureKeywords;
  std::map<std::string, std::string> globalKeywords;
  std::map<std::u16string, std::u16string> resourceDlls;
  std::map<std::pair<std::u16string, UINT>, std::u16string> strings;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> macros;
  // What WhyConstrained answers (level and reasons) and what ResolveAndCheckLocks lists, for any
  // change; each (feature, option) asked is recorded.
  std::optional<int> whyLevel;
  std::vector<CstSettingRecord> whyReasons;
  std::optional<std::vector<CstSettingRecord>> solutions;
  std::vector<std::pair<std::string, std::string>> constraintQueries;

  CDeviceModelMgr* GetModelMgr() override { return &manager_; }
  HRESULT GetValue(const std::string& feature, std::string& value) override {
    if (manager_.GetCurrentOption(feature, value) == S_OK) return S_OK;
    value.clear();
    return E_FAIL;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
    if (manager_.GetCurrentOptionW(feature, value) == S_OK) return S_OK;
    value.clear();
    return E_FAIL;
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    if (manager_.GetFeatureDisplayName(feature, name)) return true;
    name.clear();
    return false;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    if (manager_.GetOptionDisplayName(feature, option, name)) return true;
    name.clear();
    return false;
  }
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& values) override {
    return Lookup(featureKeywords, {feature, keyword}, values);
  }
  HRESULT GetGlobalKeyword(const std::string& keyword, std::string& value) override {
    return Lookup(globalKeywords, keyword, value);
  }
  HANDLE GetPrinterHandle() override { return printer_; }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    return Lookup(resourceDlls, kind, name);
  }
  bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) override {
    return Lookup(strings, {libraries, id}, text) == S_OK;
  }
  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override {
    return Lookup(macros, {macro, feature}, options);
  }
  HRESULT WhyConstrained(const std::string& feature, const std::string& option, CWhyCstInfo& info) override {
    constraintQueries.emplace_back(feature, option);
    if (!whyLevel) return E_NOTIMPL;
    info.SetLevel(*whyLevel);
    for (const CstSettingRecord& reason : whyReasons) info.AddReason(reason.feature, reason.option, reason.level);
    return S_OK;
  }
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override {
    constraintQueries.emplace_back(feature, option);
    if (!solutions) return E_NOTIMPL;
    for (const CstSettingRecord& entry : *solutions) info.SetSolution(entry.feature, entry.option);
    return S_OK;
  }

 private:
  // S_OK with the table's entry; E_FAIL with an empty answer when the table has none.
  template <class Table, class Answer>
  static HRESULT Lookup(const Table& table, const typename Table::key_type& key, Answer& answer) {
    auto it = table.find(key);
    if (it == table.end()) {
      answer = Answer{};
      return E_FAIL;
    }
    answer = it->second;
    return S_OK;
  }

  CDeviceModelMgr& manager_;
  HANDLE printer_;
};

}  // namespace Qvpf::test
