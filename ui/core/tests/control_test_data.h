// What the control and factory tests share: a data manager that answers features, their keywords,
// options and constraint states from tables, over the scripted sheet data's layouts and settings;
// and a page window with items the controls bind to.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf::test {

struct FeatureRow {
  std::u16string display;
  std::map<std::string, std::vector<std::string>> keywords;
  std::vector<std::pair<std::string, std::u16string>> options;  // name, display name
  int level = 0;                                                // constraint level of the feature
};

class CControlData : public CScriptedSheetData {
 public:
  std::map<std::string, FeatureRow> features;
  std::map<std::string, std::string> itemFeatures;  // layout name -> feature
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> optionKeywords;
  std::map<std::string, std::u16string> wideValues;

  HRESULT EnumFeatures(std::vector<std::string>& names) override {
    for (const auto& [name, row] : features) names.push_back(name);
    return S_OK;
  }
  HRESULT GetFeatureList(const char*** names, DWORD* count) override {
    featureList_.clear();
    for (const auto& [name, row] : features) featureList_.push_back(name.c_str());
    *names = featureList_.data();
    *count = static_cast<DWORD>(featureList_.size());
    return S_OK;
  }
  bool GetFeature(const std::string& name, std::string& feature) override {
    Row(name, "CLayoutHandler::GetInterpreter()");
    auto it = itemFeatures.find(name);
    if (it == itemFeatures.end()) return false;
    feature = it->second;
    return true;
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    auto it = features.find(feature);
    if (it == features.end()) return false;
    name = it->second.display;
    return true;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    auto it = features.find(feature);
    if (it == features.end()) return false;
    for (const auto& [o, display] : it->second.options)
      if (o == option) {
        name = display;
        return true;
      }
    return false;
  }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_FAIL;
    for (const auto& option : it->second.options) names.push_back(option.first);
    return S_OK;
  }
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& out) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_FAIL;
    auto k = it->second.keywords.find(keyword);
    if (k == it->second.keywords.end()) return E_FAIL;
    out = k->second;
    return S_OK;
  }
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    if (keyword != "*Action:") return E_FAIL;
    auto it = optionKeywords.find({feature, option});
    if (it == optionKeywords.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
  int GetFeatureState(const std::string& feature) override {
    auto it = features.find(feature);
    return it == features.end() ? 0 : it->second.level;
  }
  bool GetResourceString(UINT id, std::u16string& text) override { return LoadStringFromDlls(u"", id, text); }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
    auto it = wideValues.find(feature);
    if (it == wideValues.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }

 private:
  std::vector<const char*> featureList_;  // what GetFeatureList answered last
};

// The same with whole-number settings beside the text ones: read and written by feature name.
class CNumberData : public CControlData {
 public:
  std::map<std::string, LONG> numbers;

  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = numbers.find(feature);
    if (it == numbers.end() || !value) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    numbers[feature] = value;
    return S_OK;
  }
};

// Window handles start again with each test's machine: a refresh another test left in the thread's
// queue would count for the next test's page. Drops every one queued.
inline void DropRefreshes() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE)) {
  }
}

// The refreshes queued for `page`, taken from the queue.
inline int RefreshesPosted(HWND page) {
  int posted = 0;
  MSG msg{};
  while (PeekMessageW(&msg, page, kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE)) ++posted;
  return posted;
}

// A page window with a "Static" caption and a "ComboBox" item per pair of ids, each caption in a
// normal-weight font.
class CTestPage {
 public:
  CTestPage() {
    window_ = CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    LOGFONTW logFont{};
    logFont.lfHeight = -11;
    logFont.lfWeight = FW_NORMAL;
    std::char_traits<char16_t>::copy(logFont.lfFaceName, u"MS Shell Dlg", 12);
    font_ = CreateFontIndirectW(&logFont);
  }
  ~CTestPage() {
    DestroyWindow(window_);
    DeleteObject(font_);
  }
  HWND Add(const char16_t* kind, UINT id, const char16_t* text) {
    HWND item = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window_,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return item;
  }
  HWND Window() const { return window_; }
  HFONT Font() const { return font_; }

 private:
  HWND window_;
  HFONT font_;
};

}  // namespace Qvpf::test
