// A device model manager that knows the paper geometry: the sizes and printable areas of the
// "PaperSize" options, as the page-geometry helpers read them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"

namespace Qvpf::test {

// A manager whose "PaperDimension" and "ImageableArea" answers are lists of texts, as the real
// manager gives them ("ImageableArea" as bottom, top, right and left edge).
class CGeometryModelMgr : public CScriptedModelMgr {
 public:
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> lists;
  std::map<std::string, LONG> values;

  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& out) override {
    if (feature == "PaperSize" && (attribute == "PaperDimension" || attribute == "ImageableArea")) {
      auto it = lists.find({option, attribute});
      if (it == lists.end()) return E_FAIL;
      out.insert(out.end(), it->second.begin(), it->second.end());
      return S_OK;
    }
    return CScriptedModelMgr::GetOptionAttributeValues(feature, option, attribute, out);
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = values.find(feature);
    if (it == values.end() || !value) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  // The A4 of the forms chain: 210000 x 297000 with 5000 on every side.
  void AddA4(const std::string& option = "A4") {
    lists[{option, "PaperDimension"}] = {"210000", "297000"};
    lists[{option, "ImageableArea"}] = {"292000", "5000", "205000", "5000"};
  }
  // A paper with its printable origin in 1/1200 inch.
  void AddPaper(const std::string& option, LONG width, LONG length, const std::string& origin) {
    lists[{option, "PaperDimension"}] = {std::to_string(width), std::to_string(length)};
    lists[{option, "ImageableArea"}] = {std::to_string(length), "0", std::to_string(width), "0"};
    if (!origin.empty()) optionAttributes[{"PaperSize", option, "*PrintableOrigin:"}] = origin;
  }
};

}  // namespace Qvpf::test
