// The features auto-configuration reaches as tables the test sets: each feature's options and the
// keywords of its options, over the scripted sheet data's settings and defaults.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf::test {

class CAdcTableModel : public CScriptedSheetData {
 public:
  std::map<std::string, std::vector<std::string>> options;
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> optionKeywords;

  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    names = it->second;
    return S_OK;
  }
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& values) override {
    auto it = optionKeywords.find({feature, option, keyword});
    if (it == optionKeywords.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
};

}  // namespace Qvpf::test
