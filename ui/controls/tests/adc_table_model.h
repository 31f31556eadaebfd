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

  // A small model of every feature the rules read: three firmware levels, the finishers, tray
  // compositions, two memory sizes, two papers with their dimensions, and a type and a colour known
  // to the device by name; the defaults of the tray composition and the creep sizes.
  void FillAdcTables() {
    options = {
        {"ROMVersion", {"Rom1", "Rom2", "Rom3"}},
        {"Finisher", {"None", "Installed", "AFinisher", "BFinisher", "CFinisher", "DFinisher", "DFinisherFold"}},
        {"TrayComposition", {"1Tray", "2Tray", "3Tray", "4Tray", "4TrayHC"}},
        {"InstalledMemory", {"Mem512", "Mem1024"}},
        {"PaperSize", {"A4", "A3", "SpecifySize"}},
        {"PaperType", {"Plain", "Special"}},
        {"PaperColor", {"White", "Sand"}},
    };
    optionKeywords = {
        {{"ROMVersion", "Rom1", "*Talvex_ROMLimit:"}, {"1.2.0"}},
        {{"ROMVersion", "Rom2", "*Talvex_ROMLimit:"}, {"2.0"}},
        {{"InstalledMemory", "Mem512", "*DdmMap:"}, {"512"}},
        {{"InstalledMemory", "Mem1024", "*DdmMap:"}, {"1024"}},
        {{"PaperSize", "A4", "PaperDimension"}, {"210000", "297000"}},
        {{"PaperSize", "A3", "PaperDimension"}, {"297000", "420000"}},
        {{"PaperType", "Special", "*TalvexName:"}, {"specialStock"}},
        {{"PaperColor", "Sand", "*TalvexName:"}, {"sand"}},
    };
    defaults = {{"TrayComposition", {"1Tray"}}, {"NormalPaperCreepSize", {"0"}}, {"ThickPaperCreepSize", {"0"}}};
  }
};

}  // namespace Qvpf::test
