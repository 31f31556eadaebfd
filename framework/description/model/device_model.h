// CDeviceModel: the common shape of the three device models (plug-in description, core driver,
// public DEVMODE). Its operations follow the core drivers' helper calls so that one caller can ask
// any model the same way. The base answers are what a model gives for an operation it does not
// implement; the virtual-table order below is fixed.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "platform/base/devmode.h"
#include "platform/coredriver/core_helper.h"

class CDDAttribute;

namespace Qvpf {

class CDeviceModel {
 public:
  CDeviceModel() = default;
  CDeviceModel(const CDeviceModel&) = delete;
  CDeviceModel& operator=(const CDeviceModel&) = delete;
  virtual ~CDeviceModel();

  // Feature and option enumeration.
  virtual HRESULT GetFeatureEntries(std::vector<DxdNodeHandle>& entries);
  virtual HRESULT ReservedOperation(void* a, void* b, void* c, void* d, void* e);
  virtual HRESULT EnumFeatures(LPCSTR** names, DWORD* count);
  virtual HRESULT GetOptionEntries(const DxdNodeHandle& feature, LPCSTR** names, DWORD* count);
  virtual HRESULT EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count);
  virtual HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont);
  virtual HRESULT GetFeatureData(LPCSTR feature, void* buffer, DWORD size);

  // Current values.
  virtual HRESULT GetOption(LPCSTR feature, LPCSTR* option);
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option);
  virtual HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont);
  virtual HRESULT SetFeatureData(LPCSTR feature, const void* data, DWORD size);
  virtual HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result);
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair, DWORD* result);
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD pairCount, DWORD* written, DWORD* result);

  // Attribute answers: data type (EATTRIBUTE_DATATYPE), data kept valid by the model, size in bytes.
  virtual HRESULT GetFeatureEntryAttribute(const DxdNodeHandle& feature, LPCSTR attribute, DWORD* type, BYTE** data,
                                           DWORD* size);
  virtual HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetOptionEntryAttribute(const DxdNodeHandle& feature, LPCSTR option, LPCSTR attribute, DWORD* type,
                                          BYTE** data, DWORD* size);
  virtual HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                     DWORD* size);
  virtual HRESULT ReservedOperation(void* a, void* b, void* c, void* d, void* e, void* f);

  // Keyword blocks of the plug-in description.
  virtual HRESULT GetRootKeywordBlock(LPCSTR keyword, CDDAttribute* block);
  virtual HRESULT GetEntryKeywordBlock(const DxdNodeHandle& entry, LPCSTR keyword, CDDAttribute* block);
  virtual HRESULT GetFeatureKeywordBlock(LPCSTR feature, LPCSTR keyword, CDDAttribute* block);
  virtual HRESULT GetOptionEntryKeywordBlock(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                             CDDAttribute* block);
  virtual HRESULT GetOptionKeywordBlock(LPCSTR feature, LPCSTR option, LPCSTR keyword, CDDAttribute* block);

  // Settings and the objects the model works on.
  // S_OK when every value of the model's stores was written; a model without stores saves nothing
  // (E_NOTIMPL).
  virtual HRESULT SaveSettings(HANDLE printer, int storeKind);
  virtual void LoadSettings(HANDLE printer, int storeKind);
  virtual void SetPublicDevmode(DEVMODEW* devmode);
  virtual void SetPrivateDevmode(std::span<BYTE> privatePart);
  virtual void SetPpdHelper(IPrintCoreHelperPS* helper);
  virtual void SetGpdHelper(IPrintCoreHelperUni* helper);
  // False when a value could not be written to the saved-settings entry.
  virtual bool SaveFavoriteOptions(HANDLE printer, std::u16string settingName);
  virtual void LoadFavoriteOptions(HANDLE printer, std::u16string settingName);

  // Device fonts.
  virtual HRESULT EnumDeviceFonts(LPCSTR** names, DWORD* count);
  virtual HRESULT ReservedOperation(void* a, void* b, void* c);
  virtual HRESULT GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetDeviceFontKeywordBlock(LPCSTR font, LPCSTR keyword, CDDAttribute* block);

  // Which store holds the feature for the store index; 3 when the model has no stores.
  virtual int GetFeatureStoreState(int storeIndex, const std::string& feature);
};

}  // namespace Qvpf
