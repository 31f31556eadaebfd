// ui/core/data: the UI core's data part, below its controls and pages: the data manager and what it
// reads and changes the settings through (layout, values, margins, files, the sheet's context).
//
// CDataMgr: the one road from every tab, dialog, control and UI command to the data of the plug-in:
// the device model manager, the layout handler, the constraint handler and the resource handler.
//
// Almost every operation forwards unchanged to one of the four. Each forwarding operation fetches
// its target through GetModelMgr, GetCstHandler, GetLayoutHandler or GetResourceHandler at each
// call, so a component replaced through a setter takes effect at once. A target that has not been
// set answers failure (E_FAIL, false, 0, null or an empty answer; the input type 11 that a model
// gives a feature it does not know) and a void operation does nothing. The layout handler's
// queries throw std::invalid_argument as the layout handler does; the callers catch them.
//
// A few operations intercept particular keys:
// - the setters of a current option hand the feature "UsedPSMemory" (the whole name, case-sensitive)
//   to the PostScript core through SetPSMemory instead of the model;
// - GetFeatureKeyword with "*Bitmap:" and GetOptionKeyword with "*Bitmap:" or "*Icon:" answer the
//   pair (name, resource) of GetFeatureBitmap / GetOptionBitmap, a resource that begins with '@'
//   being a constraint macro whose first option is the resource;
// - ChangeOption and its variants are the only place where a user's change of a setting is tested
//   against the constraint rules, applied and explained.
//
// IDataMgr (framework/constraints) holds what the framework's conflict messages call; IDataMgr_UI
// adds what only the plug-in's pages call, so the framework names no plug-in type. The data
// manager owns nothing: the plug-in object owns the four handlers, the core driver the core UI.
#pragma once

#include <list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/data_mgr_interface.h"
#include "platform/base/win_types.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/core_ui.h"

class CDDAttribute;
class CDeviceDescription_PlugIn;
class IResourceHandler;

namespace Qvpf {

class CCstMessageCreator;
class ICstHandler;
class ILayoutHandler;

// The feature that the setters send to the PostScript core's printer memory instead of the model.
inline constexpr const char* kUsedPSMemoryFeature = "UsedPSMemory";
// The longest printer-memory value: "%PSMemory", its terminator, the value, its terminator and the
// closing empty string fill at most the 64-byte buffer.
inline constexpr std::size_t kPSMemoryBufferSize = 64;
inline constexpr std::size_t kMaxPSMemoryValueLength = kPSMemoryBufferSize - 12;

class IDataMgr_UI : public IDataMgr {
 public:
  // The components; stored as given (null allowed), not owned.
  virtual void SetModelMgr(CDeviceModelMgr* manager) = 0;
  virtual void SetLayoutHandler(ILayoutHandler* handler) = 0;
  virtual void SetCstHandler(ICstHandler* handler) = 0;
  virtual void SetResourceHandler(IResourceHandler* handler) = 0;
  // The PostScript core's user-interface helper and the UI object that goes with it (device sheet).
  virtual void SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ uiObject) = 0;

  // The model manager's set-up.
  virtual void SetPpdHelper(IPrintCoreHelperPS* helper) = 0;
  virtual void SetGpdHelper(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDescription(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(std::span<BYTE> privatePart) = 0;

  // Values.
  virtual HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) = 0;
  virtual HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) = 0;
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) = 0;
  // The model's SetOptionsInDevmode; a first pair for "UsedPSMemory" goes to SetPSMemory with
  // `result` as its result word.
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                     DWORD* result) = 0;
  virtual HRESULT SetFeatureData(const std::string& feature, const void* data, DWORD size) = 0;
  virtual HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) = 0;
  virtual HRESULT SetCurrentOptionInt(const std::string& feature, int value) = 0;
  // The model's SetCurrentOption, except "UsedPSMemory".
  virtual HRESULT SetValue(const std::string& feature, const std::string& option) = 0;
  virtual HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) = 0;
  virtual HRESULT SetCurrentOptionA(LPCSTR feature, LPCSTR option, DWORD* result) = 0;

  // A user's change of a setting, tested against the rules, applied and explained: true when the
  // change was applied. The constraint handler is the caller's (the data manager's own or a
  // wrapper of it). The owner-window forms build a message creator with the "String" library.
  virtual bool ChangeOptionInt(const std::string& feature, int value, ICstHandler* handler, HWND owner) = 0;
  virtual bool ChangeOptionInt(const std::string& feature, int value, ICstHandler* handler,
                               CCstMessageCreator* creator) = 0;
  virtual bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                            HWND owner) = 0;
  virtual bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                            CCstMessageCreator* creator) = 0;
  // The same without any message.
  virtual bool ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler* handler) = 0;

  // Features, options and attributes.
  virtual HRESULT EnumFeatures(std::vector<std::string>& names) = 0;
  virtual HRESULT EnumFeatures(std::list<std::string>& names) = 0;
  virtual HRESULT GetFeatureList(const char*** names, DWORD* count) = 0;
  virtual HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int flag) = 0;
  virtual HRESULT EnumOptions(const std::string& feature, std::list<std::string>& names, int flag) = 0;
  virtual HRESULT GetDeviceAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetRootKeywordValue(LPCSTR keyword, CDDAttribute* block) = 0;
  virtual HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) = 0;
  // The model's option attribute values, except "*Bitmap:" and "*Icon:" (GetOptionBitmap).
  virtual HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                                   std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                     DWORD* size) = 0;
  virtual int GetFeatureType(const std::string& feature) = 0;
  virtual int GetFeatureType(LPCSTR feature) = 0;
  virtual int GetInputType(const std::string& feature) = 0;
  virtual int GetInputType(LPCSTR feature) = 0;
  virtual int GetOptionIndex(const std::string& feature, const std::string& option) = 0;
  virtual int GetOptionIndex(LPCSTR feature, LPCSTR option) = 0;
  using IDataMgr::GetFeatureDisplayName;
  using IDataMgr::GetOptionDisplayName;
  virtual HRESULT GetFeatureDisplayName(LPCSTR feature, LPCWSTR* name) = 0;
  virtual HRESULT GetOptionDisplayName(LPCSTR feature, LPCSTR option, LPCWSTR* name) = 0;

  // Settings as a whole.
  virtual std::map<std::string, std::string>* CaptureCurrentOptions() = 0;
  virtual void RestoreOptions(const std::map<std::string, std::string>& options) = 0;
  virtual HRESULT SaveSettings(HANDLE printer, int storeKind) = 0;
  virtual int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) = 0;
  virtual void SetPrinterHandle(HANDLE printer) = 0;
  virtual bool IsSettingsLoaded() = 0;
  virtual HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;
  virtual HRESULT GetDeviceFontNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetSubstituteFontNames(const std::string& font, std::vector<std::u16string>& names) = 0;
  // The model's GetDeviceFontAttributeText: the values of a "*DeviceFont:" attribute.
  virtual HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                         std::vector<std::string>& values) = 0;
  // The model's GetDeviceFontAttribute: one attribute of a device font as stored.
  virtual HRESULT GetDeviceFontValue(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) = 0;

  // The layout handler.
  virtual bool EnumResourceDlls(std::list<std::string>& libraries) = 0;
  virtual bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool EnumTabs(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool EnumChildren(const std::string& name, std::list<std::string>& names, bool sort) = 0;
  virtual bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) = 0;
  virtual bool GetResource(const std::string& name, const std::string& attribute, std::u16string& library,
                           UINT& id) = 0;
  virtual bool GetFeature(const std::string& name, std::string& feature) = 0;
  // The layout handler's EnumFeatures.
  virtual bool EnumLayoutFeatures(const std::string& name, std::vector<std::string>& features) = 0;
  virtual int GetLayoutTypeID(const std::string& name) = 0;
  virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;
  virtual int GetLayoutLevel(const std::string& name) = 0;

  // The constraint handler.
  virtual bool GetFeaturesInfo(CCstFeaturesInfo& info) = 0;
  virtual bool GetOptionsInfo(const std::string& feature, CCstOptionsInfo& info) = 0;
  virtual bool CheckChangeWithSwitchMap(const std::string& feature, const std::string& option, CWhyCstInfo& why) = 0;
  virtual void RefreshFeaturesInfo() = 0;
  virtual int GetFeatureState(const std::string& feature) = 0;

  // The resource handler.
  virtual HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) = 0;
  virtual void SetResourceFolder(const std::u16string& folder) = 0;
  // A string of the description's default string libraries, the description being the model's.
  virtual bool GetResourceString(UINT id, std::u16string& text) = 0;
  virtual bool LoadString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) = 0;

  // The stored components.
  virtual ICstHandler* GetCstHandler() = 0;
  virtual ILayoutHandler* GetLayoutHandler() = 0;
  virtual IResourceHandler* GetResourceHandler() = 0;
};

class CDataMgr : public IDataMgr_UI {
 public:
  // Empty: every component null until its setter is called.
  CDataMgr() = default;
  CDataMgr(const CDataMgr&) = delete;
  CDataMgr& operator=(const CDataMgr&) = delete;
  ~CDataMgr() override = default;

  void SetModelMgr(CDeviceModelMgr* manager) override { manager_ = manager; }
  void SetLayoutHandler(ILayoutHandler* handler) override { layout_ = handler; }
  void SetCstHandler(ICstHandler* handler) override { cst_ = handler; }
  void SetResourceHandler(IResourceHandler* handler) override { resources_ = handler; }
  void SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ uiObject) override {
    coreUI_ = coreUI;
    uiObject_ = uiObject;
  }

  void SetPpdHelper(IPrintCoreHelperPS* helper) override;
  void SetGpdHelper(IPrintCoreHelperUni* helper) override;
  void SetDescription(CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(std::span<BYTE> privatePart) override;

  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override;
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override;
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override;
  // The model's GetCurrentOption.
  HRESULT GetValue(const std::string& feature, std::string& value) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT SetFeatureData(const std::string& feature, const void* data, DWORD size) override;
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override;
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override;
  HRESULT SetValue(const std::string& feature, const std::string& option) override;
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetCurrentOptionA(LPCSTR feature, LPCSTR option, DWORD* result) override;

  bool ChangeOptionInt(const std::string& feature, int value, ICstHandler* handler, HWND owner) override;
  bool ChangeOptionInt(const std::string& feature, int value, ICstHandler* handler,
                       CCstMessageCreator* creator) override;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                    HWND owner) override;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                    CCstMessageCreator* creator) override;
  bool ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler* handler) override;

  HRESULT EnumFeatures(std::vector<std::string>& names) override;
  HRESULT EnumFeatures(std::list<std::string>& names) override;
  HRESULT GetFeatureList(const char*** names, DWORD* count) override;
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int flag) override;
  HRESULT EnumOptions(const std::string& feature, std::list<std::string>& names, int flag) override;
  // The model's GetDeviceAttributeText.
  HRESULT GetGlobalKeyword(const std::string& keyword, std::string& value) override;
  HRESULT GetDeviceAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetRootKeywordValue(LPCSTR keyword, CDDAttribute* block) override;
  // The model's GetFeatureAttributeValues, except "*Bitmap:" (GetFeatureBitmap).
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& values) override;
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& values) override;
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override;
  int GetFeatureType(const std::string& feature) override;
  int GetFeatureType(LPCSTR feature) override;
  int GetInputType(const std::string& feature) override;
  int GetInputType(LPCSTR feature) override;
  int GetOptionIndex(const std::string& feature, const std::string& option) override;
  int GetOptionIndex(LPCSTR feature, LPCSTR option) override;
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override;
  HRESULT GetFeatureDisplayName(LPCSTR feature, LPCWSTR* name) override;
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override;
  HRESULT GetOptionDisplayName(LPCSTR feature, LPCSTR option, LPCWSTR* name) override;

  std::map<std::string, std::string>* CaptureCurrentOptions() override;
  void RestoreOptions(const std::map<std::string, std::string>& options) override;
  HRESULT SaveSettings(HANDLE printer, int storeKind) override;
  int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) override;
  void SetPrinterHandle(HANDLE printer) override;
  HANDLE GetPrinterHandle() override;
  bool IsSettingsLoaded() override;
  HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) override;
  HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) override;
  DEVMODEW* GetPublicDevmode() override;
  HRESULT GetDeviceFontNames(std::vector<std::string>& names) override;
  HRESULT GetSubstituteFontNames(const std::string& font, std::vector<std::u16string>& names) override;
  HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                 std::vector<std::string>& values) override;
  HRESULT GetDeviceFontValue(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;

  bool EnumResourceDlls(std::list<std::string>& libraries) override;
  // The layout handler's default libraries of the kind ("String", "Layout") of the description.
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override;
  bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) override;
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override;
  bool EnumChildren(const std::string& name, std::list<std::string>& names, bool sort) override;
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) override;
  bool GetResource(const std::string& name, const std::string& attribute, std::u16string& library,
                   UINT& id) override;
  bool GetFeature(const std::string& name, std::string& feature) override;
  bool EnumLayoutFeatures(const std::string& name, std::vector<std::string>& features) override;
  int GetLayoutTypeID(const std::string& name) override;
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
  int GetLayoutLevel(const std::string& name) override;

  bool GetFeaturesInfo(CCstFeaturesInfo& info) override;
  bool GetOptionsInfo(const std::string& feature, CCstOptionsInfo& info) override;
  HRESULT WhyConstrained(const std::string& feature, const std::string& option, CWhyCstInfo& info) override;
  bool CheckChangeWithSwitchMap(const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override;
  void RefreshFeaturesInfo() override;
  int GetFeatureState(const std::string& feature) override;
  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override;

  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override;
  void SetResourceFolder(const std::u16string& folder) override;
  bool GetResourceString(UINT id, std::u16string& text) override;
  bool LoadString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) override;
  bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) override;

  CDeviceModelMgr* GetModelMgr() override { return manager_; }
  ICstHandler* GetCstHandler() override { return cst_; }
  ILayoutHandler* GetLayoutHandler() override { return layout_; }
  IResourceHandler* GetResourceHandler() override { return resources_; }

  // The feature's "*Bitmap:" values (library, resource) appended to `values`, a '@' resource
  // replaced by the first option of that constraint macro. The model's failure as it comes; E_FAIL,
  // nothing appended, for fewer than two values or a macro that gives no option.
  virtual HRESULT GetFeatureBitmap(const std::string& feature, std::vector<std::string>& values);
  // The option's single `keyword` value split at its first '=' into (name, resource), both the whole
  // value without '='; a '@' resource as above. E_FAIL, nothing appended, unless there is exactly one
  // value and any macro gives an option.
  virtual HRESULT GetOptionBitmap(const std::string& feature, const std::string& option, const std::string& keyword,
                                  std::vector<std::string>& values);
  // Sends the printer memory to the PostScript core: SetOptions with SETOPTIONS_FLAG_KEEP_CONFLICT
  // and the list "%PSMemory", value, "" (value length + 12 bytes). The model is never touched.
  // E_INVALIDARG for a missing or empty value or one longer than kMaxPSMemoryValueLength; E_FAIL
  // without a core UI; otherwise what SetOptions answers. A null `result` is allowed, as the
  // model's setters allow it: the core then writes into a word of the data manager's own.
  virtual HRESULT SetPSMemory(LPCSTR value, DWORD* result);

 private:
  CDeviceModelMgr* manager_ = nullptr;
  ICstHandler* cst_ = nullptr;
  ILayoutHandler* layout_ = nullptr;
  IResourceHandler* resources_ = nullptr;
  IPrintCoreUI2* coreUI_ = nullptr;
  POEMUIOBJ uiObject_ = nullptr;
};

// The name of the description's string resource library, which the conflict and input messages
// load their texts from; empty when the data manager cannot name one.
std::u16string StringResourceLibrary(IDataMgr* dataMgr);

}  // namespace Qvpf
