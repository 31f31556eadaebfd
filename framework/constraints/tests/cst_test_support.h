// Test support for the constraint engine: a description made from text and a device model manager
// answered from tables (current options, option lists, keyword values, paper dimensions), which can
// play a customised build and list the features a test names. Global keywords are read as the real
// manager reads them, so a '@' value is resolved through the engine.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/tests/scripted_model_mgr.h"

namespace Qvpf::test {

class CCstTestModelMgr : public CScriptedModelMgr {
 public:
  bool customised = false;
  // What GetFeatureList lists (only "PageOrder" depends on it).
  std::vector<std::string> listed;
  // (feature, option) -> {cx, cy}
  std::map<std::pair<std::string, std::string>, std::pair<int, int>> dimensions;

  bool IsCustomizedDriver() override { return customised; }
  // The test description stands for the one the description cache would give for the printer.
  CDeviceDescription_PlugIn* GetCachedDescription() override { return GetDescription(); }
  // The manager's own reading, which resolves '@' values through the constraint engine.
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    return CDeviceModelMgr::GetDeviceAttributeText(attribute, text);
  }
  HRESULT GetFeatureList(const char*** names, DWORD* count) override {
    pointers_.clear();
    for (const std::string& name : listed) pointers_.push_back(name.c_str());
    *names = pointers_.data();
    *count = static_cast<DWORD>(pointers_.size());
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    if (attribute != "PaperDimension")
      return CScriptedModelMgr::GetOptionAttributeValues(feature, option, attribute, values);
    auto it = dimensions.find({feature, option});
    if (it == dimensions.end()) return E_FAIL;
    values.push_back(std::to_string(it->second.first));
    values.push_back(std::to_string(it->second.second));
    return S_OK;
  }
  void Options(const std::string& feature, std::vector<std::string> options, int filter = 0) {
    optionLists[{feature, filter}] = std::move(options);
  }
  void Lock(const std::string& feature) { featureAttributes[{feature, "*CustomizeFlag:"}] = "NotChange"; }

 private:
  std::vector<const char*> pointers_;
};

// A description packed from text.
class CCstTestDescription {
 public:
  explicit CCstTestDescription(std::string_view text) : description_(qv::test::PackText(text)) {}
  CDeviceDescription_PlugIn* Get() { return &description_; }

 private:
  CDeviceDescription_PlugIn_bin description_;
};

}  // namespace Qvpf::test
