// The core-driver models (model 1): the features of the Unidrv GPD or the PScript5 PPD, answered by
// the helper interface the core driver hands to the plug-in. The models keep no feature data of
// their own; without a helper every forwarding operation answers E_FAIL. An access violation inside
// the core driver during a call becomes E_FAIL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/device_model.h"

namespace Qvpf {

class CDeviceModel_GpdPpd : public CDeviceModel {
 public:
  explicit CDeviceModel_GpdPpd(IPrintCoreHelper* helper);
  ~CDeviceModel_GpdPpd() override;

  HRESULT EnumFeatures(LPCSTR** names, DWORD* count) override;
  HRESULT EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) override;
  HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) override;
  HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) override;
  HRESULT GetOption(LPCSTR feature, LPCSTR* option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) override;
  // Asks the core to resolve conflicts with the new option.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD pairCount, DWORD* written, DWORD* result) override;
  // Attributes are answered on PScript5 only; these answer E_FAIL.
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override;
  bool SaveFavoriteOptions(HANDLE printer, std::u16string settingName) override;
  void LoadFavoriteOptions(HANDLE printer, std::u16string settingName) override;

  // The core's features that saved settings keep: all of them in core order, less the
  // public-DEVMODE names and the installable options. False when the core cannot list them.
  virtual bool GetFavoriteFeatureNames(std::vector<std::string>& names);

  IPrintCoreHelper* Helper() const { return helper_; }

 protected:
  // A new wide buffer that the model keeps until it is destroyed.
  const WCHAR* KeepWide(const std::u16string& text);

  IPrintCoreHelper* helper_;

 private:
  std::vector<std::unique_ptr<WCHAR[]>> displayNames_;
};

// Unidrv: no attributes; the helper is replaced by SetGpdHelper only.
class CDeviceModel_Gpd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Gpd(IPrintCoreHelperUni* helper);
  void SetGpdHelper(IPrintCoreHelperUni* helper) override;
};

// PScript5: attributes through IPrintCoreHelperPS; the core's own '%' features are named by their
// keywords. The helper is replaced by SetPpdHelper only.
class CDeviceModel_Ppd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Ppd(IPrintCoreHelperPS* helper);
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override;
  void SetPpdHelper(IPrintCoreHelperPS* helper) override;

 private:
  IPrintCoreHelperPS* Ps() const { return static_cast<IPrintCoreHelperPS*>(helper_); }
  // The display name of a '%' feature or its option: the keyword itself, as wide text.
  HRESULT KeywordDisplayName(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
};

}  // namespace Qvpf
