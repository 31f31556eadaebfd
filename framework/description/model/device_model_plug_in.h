// CDeviceModel_PlugIn: model 0, the features the driver's own description declares. Lists,
// attributes, display names, defaults, bitmaps and device fonts come from the loaded description;
// current values go through the settings owner, which keeps them in the setting stores.
//
// Texts may be "RESDLL.StringRes.<id>" references into the resource libraries; they are resolved
// through the model's resource handler. Every answer pointer the model hands out points into the
// description, into the model's attribute cache or wide-text pool, or to a static value, and stays
// valid as long as the model (and its description) lives.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>

#include "framework/description/dxd/data_cache.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model.h"
#include "framework/settings/stores/printer_driver_settings.h"

namespace Qvpf {

class CDeviceModel_PlugIn : public CDeviceModel {
 public:
  // Throws std::invalid_argument("CDeviceModel_PlugIn") without a description. `privatePart` may be
  // empty and `printer` null.
  CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart, HANDLE printer);
  ~CDeviceModel_PlugIn() override;

  // Every top-level "*Feature:" node, in description order.
  HRESULT GetFeatureEntries(std::vector<DxdNodeHandle>& entries) override;
  // E_INVALIDARG for a null out pointer. The array is kept by the description.
  HRESULT EnumFeatures(LPCSTR** names, DWORD* count) override;
  HRESULT GetOptionEntries(const DxdNodeHandle& feature, LPCSTR** names, DWORD* count) override;
  HRESULT EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) override;
  HRESULT GetFeatureData(LPCSTR feature, void* buffer, DWORD size) override;

  HRESULT GetOption(LPCSTR feature, LPCSTR* option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) override;
  HRESULT SetFeatureData(LPCSTR feature, const void* data, DWORD size) override;
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // Writes the first pair only; with conflict resolution asked for, exactly one pair is accepted.
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD pairCount, DWORD* written, DWORD* result) override;

  // "DisplayName" (wide), "DefaultOption" and "*Bitmap:" (resolved to "library=id"); any other
  // attribute is a keyword of the feature, answered as 8-bit text.
  HRESULT GetFeatureEntryAttribute(const DxdNodeHandle& feature, LPCSTR attribute, DWORD* type, BYTE** data,
                                   DWORD* size) override;
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  // "ColorDevice" (BOOL), "Product" (binary, without NUL); any other name is a top-level keyword.
  HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionEntryAttribute(const DxdNodeHandle& feature, LPCSTR option, LPCSTR attribute, DWORD* type,
                                  BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override;

  HRESULT GetRootKeywordBlock(LPCSTR keyword, CDDAttribute* block) override;
  HRESULT GetEntryKeywordBlock(const DxdNodeHandle& entry, LPCSTR keyword, CDDAttribute* block) override;
  HRESULT GetFeatureKeywordBlock(LPCSTR feature, LPCSTR keyword, CDDAttribute* block) override;
  HRESULT GetOptionEntryKeywordBlock(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                     CDDAttribute* block) override;
  HRESULT GetOptionKeywordBlock(LPCSTR feature, LPCSTR option, LPCSTR keyword, CDDAttribute* block) override;

  // E_FAIL when a store met a problem during the save (a value or package it could not write, no
  // saved-settings entry to write to): the settings owner itself answers success whatever its
  // stores did.
  HRESULT SaveSettings(HANDLE printer, int storeKind) override;
  void LoadSettings(HANDLE printer, int storeKind) override;
  void SetPrivateDevmode(std::span<BYTE> privatePart) override;

  HRESULT EnumDeviceFonts(LPCSTR** names, DWORD* count) override;
  HRESULT GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetDeviceFontKeywordBlock(LPCSTR font, LPCSTR keyword, CDDAttribute* block) override;
  int GetFeatureStoreState(int storeIndex, const std::string& feature) override;

  // The model's own operations. An entry is the handle of a "*Feature:", "*Option:" or
  // "*DeviceFont:" node; a null entry pointer is the top level. The wide-text reads hand their text
  // to the caller in a string; the public attribute answers keep it in the cache.

  // Options of "WaterMarkDefaultList": "*Name:", "*Text:", "*Bitmap:" and "*FontFaceName:" as
  // wide texts, anything else as 8-bit text.
  virtual HRESULT GetWatermarkOptionAttribute(const DxdNodeHandle& feature, LPCSTR option, LPCSTR attribute,
                                              DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetRootTextA(LPCSTR keyword, BYTE** data, DWORD* size);
  virtual HRESULT GetEntryTextW(const DxdNodeHandle& entry, LPCSTR keyword, std::u16string& text);
  virtual HRESULT GetEntryTextA(const DxdNodeHandle& entry, LPCSTR keyword, BYTE** data, DWORD* size);
  virtual HRESULT GetOptionEntryTextW(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                      std::u16string& text);
  virtual HRESULT GetOptionEntryTextA(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword, BYTE** data,
                                      DWORD* size);
  virtual HRESULT GetOptionTextA(LPCSTR feature, LPCSTR option, LPCSTR keyword, BYTE** data, DWORD* size);
  // FALSE only for "FALSE" and "False"; size 1.
  virtual HRESULT GetBoolValue(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetBinaryValue(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
  // "unknown" (S_OK, not cached) when the feature names itself with neither "*rcNameID:" nor "*Name:".
  virtual HRESULT GetFeatureEntryDisplayName(const DxdNodeHandle& feature, DWORD* type, BYTE** data, DWORD* size);
  // Without names, an "Integer" feature's option displays as its own text, others as "unknown".
  virtual HRESULT GetOptionEntryDisplayName(const DxdNodeHandle& feature, LPCSTR option, DWORD* type, BYTE** data,
                                            DWORD* size);
  virtual HRESULT GetOptionEntryRegisterName(const DxdNodeHandle& feature, LPCSTR option, DWORD* type, BYTE** data,
                                             DWORD* size);
  // "*DefaultOption:", else the first "*Option:".
  virtual HRESULT GetEntryDefaultOption(const DxdNodeHandle& feature, DWORD* type, BYTE** data, DWORD* size);
  // The fixed geometry of "PageSize", in micrometres.
  virtual HRESULT GetCustomImageableArea(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetCustomPaperDimension(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetHWMargins(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetMaxMediaHeight(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetMaxMediaWidth(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureEntryBitmap(const DxdNodeHandle& feature, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetOptionEntryBitmap(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword, DWORD* type,
                                       BYTE** data, DWORD* size);
  // Binds `block` to the first child with the keyword; returns the search result.
  virtual HRESULT BindKeywordBlock(const DxdNodeHandle* entry, LPCSTR keyword, CDDAttribute* block);
  // The keyword's value as a wide text, string references resolved.
  virtual HRESULT GetTextW(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, std::u16string& text);
  // The keyword's value as 8-bit text: a pointer into the description, or for a string reference
  // the resolved string kept in the cache under the reference. `type` may be null.
  virtual HRESULT GetTextA(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureNameText(const DxdNodeHandle& feature, DWORD* type, std::u16string& text);
  virtual HRESULT GetOptionNameText(const DxdNodeHandle& feature, LPCSTR option, DWORD* type, std::u16string& text);
  virtual HRESULT GetOptionRegisterNameText(const DxdNodeHandle& feature, LPCSTR option, DWORD* type,
                                            std::u16string& text);
  // A "F.O.I" reference as the "*Name:" of option O of feature F, "=", and I.
  virtual HRESULT ResolveFeatureBitmap(const DxdNodeHandle& feature, DWORD* type, std::string& answer);
  virtual HRESULT ResolveOptionBitmap(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword, DWORD* type,
                                      std::string& answer);
  // "*" + name + ":"; empty for a null name.
  virtual std::string MakeKeyword(LPCSTR name);
  // "*%*" feature "*%*" option "*%*" attribute "*%*", an absent part left empty.
  virtual std::string MakeCacheKey(LPCSTR feature, LPCSTR option, LPCSTR attribute);
  // "RESDLL.<option>.<id>" anywhere in the text: the library of that option of "RESDLL" and the id.
  virtual bool ParseResourceRef(LPCSTR text, std::u16string& library, UINT& id);
  virtual HRESULT GetDeviceFontTextW(LPCSTR font, LPCSTR keyword, std::u16string& text);
  virtual HRESULT GetDeviceFontNameText(LPCSTR font, DWORD* type, std::u16string& text);
  // The pooled wide copy of the UTF-8 text; the same text always gives the same pointer.
  virtual LPCWSTR InternWideText(LPCSTR text);

  CDeviceDescription_PlugIn* Description() const { return description_; }
  CPrinterDriverSettings* Settings() const { return settings_.get(); }

 private:
  HRESULT GetDeviceFontDisplayName(LPCSTR font, DWORD* type, BYTE** data, DWORD* size);
  HRESULT FindFeature(LPCSTR feature, DxdNodeHandle* node);
  HRESULT FindOption(const DxdNodeHandle& feature, LPCSTR option, DxdNodeHandle* node);
  // The value of the first child of `entry` (the top level when null) with the keyword.
  HRESULT FindKeywordValue(const DxdNodeHandle* entry, LPCSTR keyword, const char** value);
  // The string a "RESDLL.<option>.<id>" reference names, loaded from its resource library.
  bool LoadReferencedString(LPCSTR reference, std::u16string& text);
  // Answers a cache entry; false when the key is absent.
  bool FromCache(const std::string& key, DWORD* type, BYTE** data, DWORD* size);
  // Stores the bytes under the key and answers the cached copy.
  void StoreAndAnswer(const std::string& key, DWORD kind, const void* bytes, DWORD length, DWORD* type, BYTE** data,
                      DWORD* size);
  void StoreWideAndAnswer(const std::string& key, const std::u16string& text, DWORD* type, BYTE** data, DWORD* size);
  // A name answer kept under the key: read once and cached, or the uncached "unknown" when `read`
  // finds no name.
  HRESULT CachedNameOrUnknown(const std::string& key, const std::function<HRESULT(std::u16string&)>& read, DWORD* type,
                              BYTE** data, DWORD* size);
  // A fixed geometry answer built once per key.
  HRESULT FixedAnswer(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD kind, const BYTE* bytes, DWORD length,
                      DWORD* type, BYTE** data, DWORD* size);
  HRESULT ResolveBitmapText(const char* reference, DWORD* type, std::string& answer);

  CDeviceDescription_PlugIn* description_;
  std::unique_ptr<CPrinterDriverSettings> settings_;
  std::unique_ptr<CResourceHandler> resources_;
  CDataCache cache_;
  std::set<std::u16string> widePool_;
  // Option display names found so far, by feature entry, then option name: a sheet asks for every
  // option's name of each feature it lists, so a name costs a table look-up rather than a cache key.
  // Answers point into the table; an entry is never replaced.
  std::unordered_map<DWORD, std::unordered_map<std::string, std::u16string>> optionDisplayNames_;
};

// Makes model 0 for a device model manager; null when it cannot be made.
CDeviceModel* MakePlugInDeviceModel(CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart,
                                    HANDLE printer);

}  // namespace Qvpf
