/*
 * Forwards each call to the wrapped core helper, putting in the device context's DEVMODE where an
 * option call names none, and answers E_FAIL when there is no core helper.
 */
#include "render/plugin/entry/dc_core_helper.h"

// Either pointer may be null. The reference taken here is the one the destructor gives back, while
// the DEVMODE is only borrowed.
CDcCoreHelper::CDcCoreHelper(IPrintCoreHelperUni* core, DEVMODEW* devmode) : core_(core), devmode_(devmode) {
  if (core_) core_->AddRef();
}

CDcCoreHelper::~CDcCoreHelper() {
  if (core_) core_->Release();
}

// Read from the DEVMODE on each call rather than stored: a dmSize of 220 with 1000 bytes of driver
// extra gives 1220, and no DEVMODE gives 0.
DWORD CDcCoreHelper::DevmodeSize() const {
  return devmode_ ? static_cast<DWORD>(devmode_->dmSize) + devmode_->dmDriverExtra : 0;
}

HRESULT CDcCoreHelper::GetOption(const DEVMODEW* devmode, DWORD cbSize, LPCSTR feature, LPCSTR* option) {
  if (!core_) return E_FAIL;
  // The caller's cbSize is ignored here, as it belongs to the missing DEVMODE. With no stored
  // DEVMODE either, the null goes on to the core's helper.
  if (!devmode && devmode_) return core_->GetOption(devmode_, DevmodeSize(), feature, option);
  return core_->GetOption(devmode, cbSize, feature, option);
}

HRESULT CDcCoreHelper::SetOptions(DEVMODEW* devmode, DWORD cbSize, BOOL resolveConflicts,
                                  const PRINT_FEATURE_OPTION* pairs, DWORD cPairs, DWORD* pairsWritten,
                                  DWORD* result) {
  if (!core_) return E_FAIL;
  // The stored DEVMODE must be paired with its own size, as in GetOption.
  if (!devmode && devmode_)
    return core_->SetOptions(devmode_, DevmodeSize(), resolveConflicts, pairs, cPairs, pairsWritten, result);
  return core_->SetOptions(devmode, cbSize, resolveConflicts, pairs, cPairs, pairsWritten, result);
}

// This call and those below carry no DEVMODE, so there is nothing to substitute. On E_FAIL the
// output parameters are left untouched.
HRESULT CDcCoreHelper::EnumFeatures(LPCSTR** features, DWORD* count) {
  return core_ ? core_->EnumFeatures(features, count) : E_FAIL;
}

HRESULT CDcCoreHelper::EnumOptions(LPCSTR feature, LPCSTR** options, DWORD* count) {
  return core_ ? core_->EnumOptions(feature, options, count) : E_FAIL;
}

HRESULT CDcCoreHelper::GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) {
  return core_ ? core_->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDcCoreHelper::SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) {
  return core_ ? core_->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDcCoreHelper::CreateInstanceOfMSXMLObject(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                                                   LPVOID* ppv) {
  return core_ ? core_->CreateInstanceOfMSXMLObject(rclsid, outer, clsContext, riid, ppv) : E_FAIL;
}
