// IDeviceModelMgr: the device model manager as the rest of both plug-ins holds it (the job-header
// builder, the layout interpreters, the watermark and job-ticket makers, the data manager), and as
// what the manager itself includes calls it back: its feature objects, the paper and form settings
// and the customisation questions, so that none of them includes the manager. Every operation is
// pure; CDeviceModelMgr implements them and adds the loading, customisation, constraint
// and DEVMODE-adapter operations of its own. The operations stand in the order of the manager's
// operations table, which the data manager's forwarding follows; their meaning is given with
// CDeviceModelMgr (device_model_mgr.h).
#pragma once

#include <list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "framework/description/model/device_model.h"

namespace Qvpf {

class CFeature;
class CKrwInfo;

class IDeviceModelMgr {
 public:
  virtual ~IDeviceModelMgr() = default;

  virtual void SetPpdHelper(IPrintCoreHelperPS* helper) = 0;
  virtual void SetGpdHelper(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDescription(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  // The private part with every byte of it the caller has: no store reads beyond them.
  virtual void SetPrivateDevmode(std::span<BYTE> privatePart) = 0;
  virtual HRESULT Initialize(BYTE initMode) = 0;
  virtual HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) = 0;
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) = 0;
  virtual HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) = 0;
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;
  virtual HRESULT GetCurrentOptionA(LPCSTR feature, LPCSTR* option) = 0;
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) = 0;
  virtual HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                      DWORD* result) = 0;
  virtual HRESULT SetFeatureData(const std::string& feature, const void* data, DWORD size) = 0;
  virtual HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) = 0;
  virtual HRESULT SetCurrentOptionInt(const std::string& feature, int value) = 0;
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option) = 0;
  virtual HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) = 0;
  virtual HRESULT SetCurrentOptionA(LPCSTR feature, LPCSTR option, DWORD* result) = 0;
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR option) = 0;
  virtual HRESULT GetFeatureNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetFeatureNames(std::list<std::string>& names) = 0;
  virtual HRESULT GetFeatureList(const char*** names, DWORD* count) = 0;
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flag) = 0;
  virtual HRESULT GetOptionNames(const std::string& feature, std::list<std::string>& names, int flag) = 0;
  virtual HRESULT GetOptionList(LPCSTR feature, LPCSTR** names, DWORD* count, int flag) = 0;
  virtual HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) = 0;
  virtual HRESULT GetDeviceBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetRootKeywordBlock(LPCSTR keyword, CDDAttribute* block) = 0;
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                     DWORD* size) = 0;
  virtual int GetFeatureScope(const std::string& feature) = 0;
  virtual int GetFeatureScope(LPCSTR feature) = 0;
  virtual int GetFeatureInputType(const std::string& feature) = 0;
  virtual int GetFeatureInputType(LPCSTR feature) = 0;
  virtual int GetOptionIndex(const std::string& feature, const std::string& option) = 0;
  virtual int GetOptionIndex(LPCSTR feature, LPCSTR option) = 0;
  virtual bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) = 0;
  virtual HRESULT GetFeatureDisplayName(LPCSTR feature, LPCWSTR* name) = 0;
  virtual bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) = 0;
  virtual HRESULT GetOptionDisplayName(LPCSTR feature, LPCSTR option, LPCWSTR* name) = 0;
  // The caller deletes the map.
  virtual std::map<std::string, std::string>* CaptureCurrentOptions() = 0;
  virtual void RestoreOptions(const std::map<std::string, std::string>& options) = 0;
  virtual HRESULT SaveSettings(HANDLE printer, int storeKind) = 0;
  virtual int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) = 0;
  virtual void SetPrinterHandle(HANDLE printer) = 0;
  virtual HANDLE GetPrinterHandle() = 0;
  virtual CDeviceDescription_PlugIn* GetDescription() = 0;
  virtual bool IsSettingsLoaded() = 0;
  virtual HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;
  virtual HRESULT GetDeviceFontNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetSubstituteFontNames(const std::string& font, std::vector<std::u16string>& names) = 0;
  virtual HRESULT GetDeviceFontAttributeText(const std::string& font, const std::string& attribute,
                                             std::vector<std::string>& values) = 0;
  virtual HRESULT GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) = 0;
  virtual int GetStoreKind() = 0;
  virtual BYTE GetInitMode() = 0;
  virtual bool IsDevmodeEmulationOn() = 0;
  virtual CKrwInfo* GetKrwInfo() = 0;
  virtual bool IsCustomizedDriver() = 0;
  // The manager's own operations that its feature objects call back.
  virtual bool QueryDeviceMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options) = 0;
  virtual CFeature* FindFeature(const std::string& feature) = 0;
};

}  // namespace Qvpf
