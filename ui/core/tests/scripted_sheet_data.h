// What the sheet and page tests share: a data manager answered from tables (settings by name,
// layouts with their resource references, the sheets' tab lists), a common sheet function that
// records what the pages ask of the host, and test controls whose answers a test sets.
#pragma once

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/user/com_prop_sheet.h"
#include "platform/user/tooltip.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf::test {

struct LayoutRow {
  int type = 1;
  std::map<std::string, UINT> resources;  // "Resource", "Title", "Name" -> id
  std::list<std::string> items;
  std::string helpTopic;
};

class CScriptedSheetData : public CDataMgr {
 public:
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> defaults;  // "DefaultOption" of a feature
  std::map<std::string, LayoutRow> layouts;
  std::map<std::string, std::list<std::string>> tabs;  // "DOCPROP" / "DEVPROP"
  std::map<UINT, std::u16string> strings;
  std::map<std::string, std::string> globals;
  std::vector<std::string> setCalls;  // "FEATURE=OPTION"
  std::vector<int> savedKinds;
  std::map<std::string, std::string> valuesAtLastSave;  // what the stores were given
  int refreshes = 0;
  HANDLE printer = nullptr;
  HMODULE module = nullptr;

  HRESULT GetValue(const std::string& feature, std::string& value) override {
    auto it = values.find(feature);
    if (it == values.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    setCalls.push_back(feature + "=" + option);
    values[feature] = option;
    return S_OK;
  }
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& out) override {
    auto it = defaults.find(feature);
    if (keyword != "DefaultOption" || it == defaults.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
  HRESULT GetGlobalKeyword(const std::string& keyword, std::string& value) override {
    auto it = globals.find(keyword);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override {
    auto it = tabs.find(sheet);
    if (it == tabs.end()) return false;
    names = it->second;
    return true;
  }
  const LayoutRow& Row(const std::string& name, const char* where) {
    auto it = layouts.find(name);
    if (it == layouts.end()) throw std::invalid_argument(where);
    return it->second;
  }
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    names = Row(name, "CLayoutHandler::GetInterpreter()").items;
    return true;
  }
  bool GetResource(const std::string& name, const std::string& attribute, std::u16string& library,
                   UINT& id) override {
    const LayoutRow& row = Row(name, "CLayoutHandler::GetInterpreter()");
    auto it = row.resources.find(attribute);
    if (it == row.resources.end()) return false;
    library = u"qvres.dll";
    id = it->second;
    return true;
  }
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override {
    const LayoutRow& row = Row(name, "CLayoutHandler::GetInterpreter()");
    return keyword == "*HelpTopic:" ? row.helpTopic : "";
  }
  int GetLayoutTypeID(const std::string& name) override {
    return Row(name, "CLayoutHandler::GetLayoutTypeID()").type;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    text = it == strings.end() ? u"" : it->second;
    return it != strings.end();
  }
  HMODULE LoadResourceDll(const std::u16string&, UINT, LPCWSTR) override { return module; }
  void RefreshFeaturesInfo() override { ++refreshes; }
  HANDLE GetPrinterHandle() override { return printer; }
  HRESULT SaveSettings(HANDLE, int storeKind) override {
    savedKinds.push_back(storeKind);
    valuesAtLastSave = values;
    return S_OK;
  }
};

// Installs the sample driver (built below `samplesBuild`) as the printer "QV" on the test's machine
// and loads its resource library, whose templates, strings and icons the page tests use; null when
// either fails.
inline HMODULE InstallSampleAndLoadLibrary(const std::filesystem::path& samplesBuild) {
  if (qv::spooler::InstallPrinter({u"QV", u"", samplesBuild / "driver",
                                   qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS)
    return nullptr;
  return LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll", nullptr,
                        DONT_RESOLVE_DLL_REFERENCES);
}

// The host side of the common sheet: every function call recorded; pages get handles 100, 101, ...
struct HostCall {
  UINT function;
  LPARAM a;
  LPARAM b;
  DWORD pageSize = 0;
  DWORD pageFlags = 0;
};

inline std::vector<HostCall>& HostCalls() {
  static std::vector<HostCall> calls;
  return calls;
}

inline LONG_PTR RecordingComPropSheet(HANDLE, UINT function, LPARAM a, LPARAM b) {
  HostCall call{function, a, b};
  if (function == CPSFUNC_ADD_PROPSHEETPAGEW && a) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(a);
    call.pageSize = page->dwSize;
    call.pageFlags = page->dwFlags;
  }
  HostCalls().push_back(call);
  if (function == CPSFUNC_ADD_PROPSHEETPAGEW) return 100 + static_cast<LONG_PTR>(HostCalls().size()) - 1;
  return 1;
}

// A control whose answers the test sets; it counts the messages it gets.
class CTestControl : public CCtrlBase {
 public:
  CTestControl(CSystemUIInfo* context, IDataMgr_UI* data, HWND page, std::string layout)
      : CCtrlBase(context, data, page, std::move(layout), 0) {}
  bool valid = true;
  bool initializes = true;
  bool addsTool = false;  // registers its item with the page's tooltip, as the real controls do
  std::u16string tip;     // the tooltip text it answers
  std::string hotKeys;
  int commands = 0;
  int deltas = 0;
  int activations = 0;
  CToolTip* toolTip = nullptr;

  bool Initialize(CToolTip* tooltip) override {
    toolTip = tooltip;
    if (tooltip && addsTool) tooltip->AddToolCallback(GetCtrlWindow());
    return initializes;
  }
  bool Validate() override { return valid; }
  LRESULT UpdateFromDspInfo(CMsgInfo*) override { return 0; }
  LRESULT OnGetToolTipText(CMsgInfo* message) override {
    SetCachedText(tip);
    reinterpret_cast<NMTTDISPINFOW*>(message->LParam())->lpszText = const_cast<LPWSTR>(GetCachedText().c_str());
    return 0;
  }
  LRESULT OnContextMenu(CMsgInfo*) override { return 0; }
  LRESULT OnHelp(CMsgInfo*) override { return 0; }
  std::string GetHotKeys() override { return hotKeys; }
  LRESULT OnCommand(CMsgInfo*) override {
    ++commands;
    return 0;
  }
  LRESULT OnDeltaPos(CMsgInfo*) override {
    ++deltas;
    return 7;
  }
  LRESULT OnPageActivate(CMsgInfo*) override {
    ++activations;
    return 0;
  }
};

}  // namespace Qvpf::test
