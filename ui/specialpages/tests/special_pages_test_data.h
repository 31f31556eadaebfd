// Test support: a data manager that answers the special-pages settings from tables, with the
// sample printer's option codes unless a test changes them, and records what is set.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf::test {

// Answers every getter from public maps, so a test changes what the code under test sees by
// editing a map before the call. SetFeatureData and SetValue write into the same maps that
// GetFeatureData and GetValue read, which lets a test preload a setting or inspect what was
// stored. The maps are independent of each other: SetValue changes neither the number nor the text
// reported as a current option.
class CSPTestData : public CDataMgr {
 public:
  // The code is held as decimal text because GetOptionKeyword hands out strings: A4 with code 9 is
  // stored as "9".
  struct Option {
    std::string name;
    std::vector<std::string> value;  // "*Value:"; none when empty
    std::u16string display;
  };

  CSPTestData() {
    auto coded = [](std::vector<std::pair<std::string, int>> list) {
      std::vector<Option> options;
      // List order is kept and becomes the order EnumOptions reports; the display text starts out
      // equal to the name.
      for (auto& [name, code] : list) options.push_back({name, {std::to_string(code)}, qv::Utf8ToUtf16(name)});
      return options;
    };
    options["CoverOptions"] = coded({{"None", 0}, {"FrontOnly", 1}, {"BackOnly", 2}, {"Both", 3}, {"BothDifferent", 4}});
    options["SPPaperSize"] = coded({{"A4", 9}, {"A3", 8}, {"Letter", 1}, {"Legal", 5}, {"SpecifySize", 256}});
    options["SPPaperColor"] = coded({{"NotSpecified", 0}, {"White", 1}, {"Blue", 2}, {"Yellow", 3}});
    options["SPPaperType"] =
        coded({{"Plain", 1}, {"Recycled", 2}, {"Thick", 3}, {"Labels", 4}, {"Transparency", 5}, {"Tab1", 6}});
    options["CoverPrintingOptions"] = coded({{"Blank", 0}, {"Front", 1}, {"Both", 2}, {"Back", 3}});
    options["InsertOptions"] = coded({{"Before", 1}, {"After", 2}});
    options["ExceptionDuplex"] = coded({{"None", 0}, {"Simplex", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}});
    options["SPTray8Inserter"] = coded({{"Off", 0}, {"On", 1}});
    options["Units"] = coded({{"Millimeter", 1}, {"Inches", 2}});
    // These are one-time copies, so the primary tables must be filled first. A later change to
    // SPPaperSize does not reach SPPaperSize2nd; a test that needs both must edit both.
    for (const char* primary : {"SPPaperSize", "SPPaperColor", "SPPaperType", "SPTray8Inserter"})
      options[std::string(primary) + "2nd"] = options[primary];
    options["BackCoverPrintingOptions"] = options["CoverPrintingOptions"];
    // The one option whose display text differs from its name, so text built from the wrong one of
    // the two shows up as a mismatch.
    options["InsertOptions"][0].display = u"Before the Page";
    features = {{"SPTray8Inserter", u"Inserter"}, {"Parentheses_Left", u"("}, {"Parentheses_Right", u")"}};
    resources = {{54435, u"Front Cover"}, {54436, u"Back Cover"},      {54437, u"Cover"},
                 {54438, u"Sheets: "},    {54439, u"Insert"},          {54440, u"Exception"},
                 {54444, u"Custom Colour "}, {54445, u"Custom Type "}};
    texts["DecimalComma"] = u".";
    numbers["NumberInSequence"] = 1;
  }

  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int) override {
    names.clear();
    const auto found = options.find(feature);
    // An unlisted feature fails, while a listed feature with no options succeeds with an empty
    // list.
    if (found == options.end()) return E_FAIL;
    for (const Option& option : found->second) names.push_back(option.name);
    return S_OK;
  }
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& values) override {
    values.clear();
    const Option* found = Find(feature, option);
    // An option with an empty value list fails just like an unknown option, so a test can take
    // away a code and keep the option enumerable.
    if (!found || keyword != "*Value:" || found->value.empty()) return E_FAIL;
    values = found->value;
    return S_OK;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    const Option* found = Find(feature, option);
    // The output is overwritten even on failure, so a caller's earlier text cannot pass for an
    // answer.
    name = found ? found->display : std::u16string();
    return found != nullptr;
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    const auto found = features.find(feature);
    name = found == features.end() ? std::u16string() : found->second;
    return found != features.end();
  }
  bool GetResourceString(UINT id, std::u16string& text) override {
    const auto found = resources.find(id);
    text = found == resources.end() ? std::u16string() : found->second;
    return found != resources.end();
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
    const auto found = texts.find(feature);
    value = found == texts.end() ? std::u16string() : found->second;
    return found == texts.end() ? E_FAIL : S_OK;
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    const auto found = numbers.find(feature);
    // Unlike the text getters, a failure here leaves the caller's variable as it was.
    if (found == numbers.end()) return E_FAIL;
    *value = found->second;
    return S_OK;
  }
  int GetFeatureState(const std::string& feature) override {
    const auto found = states.find(feature);
    // There is no failure result: a feature without an entry reads as state 0.
    return found == states.end() ? 0 : found->second;
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    const auto found = data.find(feature);
    if (found == data.end()) return E_FAIL;
    // Copies the smaller of the two sizes and still succeeds. With 10 bytes stored and a 16-byte
    // buffer, the last 6 bytes keep what the caller had there.
    std::memcpy(buffer, found->second.data(), std::min<std::size_t>(size, found->second.size()));
    return S_OK;
  }
  HRESULT SetFeatureData(const std::string& feature, const void* bytes, DWORD size) override {
    const auto* at = static_cast<const BYTE*>(bytes);
    // Replaces the whole entry, so a shorter write leaves no tail of the previous data behind.
    data[feature].assign(at, at + size);
    return S_OK;
  }
  HRESULT GetValue(const std::string& feature, std::string& value) override {
    const auto found = values.find(feature);
    value = found == values.end() ? std::string() : found->second;
    return found == values.end() ? E_FAIL : S_OK;
  }
  // "FEATURE KEYWORD" -> values ("*MaxValue:", "DefaultOption").
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& found) override {
    // Feature and keyword are joined by exactly one space; an entry added by a test must use the
    // same form to be found.
    const auto at = keywords.find(feature + " " + keyword);
    found = at == keywords.end() ? std::vector<std::string>() : at->second;
    return at == keywords.end() ? E_FAIL : S_OK;
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    // The option is stored without checking it against the options table, so unknown names are
    // recorded too.
    values[feature] = option;
    return S_OK;
  }

  std::map<std::string, std::vector<Option>> options;
  std::map<std::string, std::u16string> features;
  std::map<UINT, std::u16string> resources;
  std::map<std::string, std::u16string> texts;
  std::map<std::string, LONG> numbers;
  std::map<std::string, int> states;
  std::map<std::string, std::vector<BYTE>> data;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> keywords;

 private:
  // Returns the first option of that name, or null when the feature or the option is missing. The
  // pointer refers into the feature's vector and stays valid only until that vector is changed.
  const Option* Find(const std::string& feature, const std::string& option) const {
    const auto found = options.find(feature);
    if (found == options.end()) return nullptr;
    for (const Option& o : found->second)
      if (o.name == option) return &o;
    return nullptr;
  }
};

}  // namespace Qvpf::test
