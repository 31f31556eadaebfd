// A device model manager that answers from tables a test fills in: current options, feature and
// option attributes, device attributes and option lists by flag. Writes change the current options
// and are recorded, so a test sees what a helper set and in which order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf::test {

class CScriptedModelMgr : public CDeviceModelMgr {
 public:
  std::map<std::string, std::string> current;
  std::map<std::pair<std::string, std::string>, std::string> featureAttributes;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> optionAttributes;
  std::map<std::string, std::string> deviceAttributes;
  std::map<std::pair<std::string, int>, std::vector<std::string>> optionLists;
  std::set<std::string> refusedWrites;
  std::vector<std::pair<std::string, std::string>> writes;

  HRESULT GetCurrentOptionA(LPCSTR feature, LPCSTR* option) override {
    auto it = current.find(feature ? feature : "");
    if (it == current.end() || !option) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option.assign(it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    writes.emplace_back(feature, option);
    if (refusedWrites.count(feature)) return E_FAIL;
    current[feature] = option;
    return S_OK;
  }
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    auto it = featureAttributes.find({feature ? feature : "", attribute ? attribute : ""});
    if (it == featureAttributes.end()) return E_FAIL;
    return Answer(it->second, type, data, size);
  }
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    auto it = optionAttributes.find({feature ? feature : "", option ? option : "", attribute ? attribute : ""});
    if (it == optionAttributes.end()) return E_FAIL;
    return Answer(it->second, type, data, size);
  }
  HRESULT GetDeviceBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    auto it = deviceAttributes.find(attribute ? attribute : "");
    if (it == deviceAttributes.end()) return E_FAIL;
    return Answer(it->second, type, data, size);
  }
  // The list shapes answer the first value, from the raw answers above.
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    HRESULT hr = GetDeviceBaseAttribute(attribute.c_str(), &type, &data, &size);
    if (hr != S_OK) return hr;
    if (type != kADT_ASCII) return E_INVALIDARG;
    text = Text(data, size);
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    HRESULT hr = GetFeatureAttribute(feature.c_str(), attribute.c_str(), &type, &data, &size);
    if (hr == S_OK) values.push_back(Text(data, size));
    return hr;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    HRESULT hr = GetOptionAttribute(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size);
    if (hr == S_OK) values.push_back(Text(data, size));
    return hr;
  }
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flag) override {
    auto it = optionLists.find({feature, flag});
    if (it == optionLists.end()) return E_FAIL;
    names.insert(names.end(), it->second.begin(), it->second.end());
    return S_OK;
  }

 private:
  static std::string Text(const BYTE* data, DWORD size) {
    std::size_t length = 0;
    while (data && length < size && data[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(data), length);
  }
  HRESULT Answer(const std::string& text, DWORD* type, BYTE** data, DWORD* size) {
    if (!type || !data || !size) return E_INVALIDARG;
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(text.c_str()));
    *size = static_cast<DWORD>(text.size() + 1);
    return S_OK;
  }
};

}  // namespace Qvpf::test
