// A DEVMODE-adapter manager whose model answers from tables a test fills in: the options in the
// DEVMODE (which are also the current options), the description's features with their keywords,
// option attributes and lists, device attributes and feature data. Option writes are recorded.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/settings/devmode/device_model_mgr_ddm.h"

namespace Qvpf::test {

class CScriptedDdmMgr : public CDeviceModelMgrDdm {
 public:
  std::map<std::string, std::string> options;
  std::vector<std::string> features;
  std::map<std::pair<std::string, std::string>, std::string> featureKeywords;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> optionKeywords;
  std::map<std::string, std::vector<std::string>> optionNames;
  std::map<std::string, std::string> deviceAttributes;
  std::map<std::string, std::vector<BYTE>> featureData;
  std::vector<std::pair<std::string, std::string>> writes;
  // Option writes the model refuses (E_FAIL, nothing changed, not recorded).
  std::set<std::pair<std::string, std::string>> refused;

  // A description feature with its keywords ("*DdmMap:", "*InputType:", ...).
  void AddFeature(const std::string& name, std::map<std::string, std::string> keywords) {
    features.push_back(name);
    for (auto& [keyword, value] : keywords) featureKeywords[{name, keyword}] = value;
  }
  // A "PickOne" option list with each option's "*DdmMap:" number.
  void AddOptions(const std::string& feature, std::vector<std::pair<std::string, std::string>> numbered) {
    for (auto& [option, number] : numbered) {
      optionNames[feature].push_back(option);
      optionKeywords[{feature, option, "*DdmMap:"}] = number;
    }
  }
  std::string Option(const std::string& feature) const {
    auto it = options.find(feature);
    return it == options.end() ? "<none>" : it->second;
  }

  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR feature, LPCSTR* option) override {
    auto it = options.find(feature ? feature : "");
    if (it == options.end() || !option) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT SetOptionInDevmode(DEVMODEW*, DWORD, LPCSTR feature, LPCSTR option) override {
    if (refused.count({feature, option})) return E_FAIL;
    writes.emplace_back(feature, option);
    options[feature] = option;
    return S_OK;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionA(LPCSTR feature, LPCSTR* option) override {
    return GetOptionFromDevmode(nullptr, 0, feature, option);
  }
  HRESULT GetFeatureNames(std::vector<std::string>& names) override {
    names.insert(names.end(), features.begin(), features.end());
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    auto it = featureKeywords.find({feature, attribute});
    if (it == featureKeywords.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    auto it = optionKeywords.find({feature, option, attribute});
    if (it == optionKeywords.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int) override {
    auto it = optionNames.find(feature);
    if (it == optionNames.end()) return E_FAIL;
    names.insert(names.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    auto it = deviceAttributes.find(attribute);
    if (it == deviceAttributes.end()) return E_FAIL;
    text = it->second;
    return S_OK;
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    auto it = featureData.find(feature);
    if (it == featureData.end() || it->second.size() != size) return E_FAIL;
    std::copy(it->second.begin(), it->second.end(), static_cast<BYTE*>(buffer));
    return S_OK;
  }
  HRESULT SetFeatureData(const std::string& feature, const void* data, DWORD size) override {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    featureData[feature].assign(bytes, bytes + size);
    return S_OK;
  }
};

}  // namespace Qvpf::test
