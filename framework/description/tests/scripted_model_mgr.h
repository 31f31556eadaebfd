// A device model manager that answers from tables a test fills in: current options, feature and
// option attributes, device attributes and option lists by flag. Writes change the current options
// and are recorded, so a test sees what a helper set and in which order.
#pragma once

#include <map>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/device_model_mgr.h"

namespace Qvpf::test {

// Needs no Initialize for the calls overridden here, since they read only the tables; other calls
// still run the base class. A key that is absent answers E_FAIL, so a test fills in just what it
// needs.
class CScriptedModelMgr : public CDeviceModelMgr {
 public:
  std::map<std::string, std::string> current;
  // Keyed by feature and attribute; the next table adds the option between the two.
  std::map<std::pair<std::string, std::string>, std::string> featureAttributes;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> optionAttributes;
  std::map<std::string, std::string> deviceAttributes;
  // The flag is part of the key, so one feature can have a different list for each flag.
  std::map<std::pair<std::string, int>, std::vector<std::string>> optionLists;
  std::set<std::string> refusedWrites;
  std::vector<std::pair<std::string, std::string>> writes;

  HRESULT GetCurrentOptionA(LPCSTR feature, LPCSTR* option) override {
    // A null feature is looked up as an empty name. The returned pointer lies in the table and is
    // good until that entry changes.
    auto it = current.find(feature ? feature : "");
    if (it == current.end() || !option) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) {
      // A miss clears the output here, while the wide variant below leaves it untouched.
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    // Widens byte by byte without a code page, so the scripted options must be ASCII.
    option.assign(it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    // Recorded before the refusal check, so `writes` also holds refused attempts while `current`
    // keeps the old option.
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
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flag) override {
    auto it = optionLists.find({feature, flag});
    if (it == optionLists.end()) return E_FAIL;
    // Appends, so names already in the vector stay in front.
    names.insert(names.end(), it->second.begin(), it->second.end());
    return S_OK;
  }

 private:
  // Hands out a pointer into the table, not a copy, so the entry must stay unchanged while the
  // data is in use. The size counts the terminator: "A4" gives 3.
  HRESULT Answer(const std::string& text, DWORD* type, BYTE** data, DWORD* size) {
    if (!type || !data || !size) return E_INVALIDARG;
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(text.c_str()));
    *size = static_cast<DWORD>(text.size() + 1);
    return S_OK;
  }
};

}  // namespace Qvpf::test
