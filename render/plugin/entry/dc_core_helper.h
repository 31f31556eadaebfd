// CDcCoreHelper: the core driver's helper as one device context's settings see it. The helper the
// core publishes works on the core's own settings, which belong to no device context; the per-PDEV
// device model reads and sets the core's features through this one, which hands every call without
// a DEVMODE the DEVMODE of its device context instead (that DEVMODE, not a copy, so a setting made
// here is the device context's). Calls that name a DEVMODE, and every other call, go to the core's
// helper unchanged.
#pragma once

#include "framework/description/support/com_unknown.h"
#include "platform/coredriver/core_helper.h"

class CDcCoreHelper final
    : public Qvpf::CComUnknown<IPrintCoreHelperUni, IID_IPrintCoreHelperUni, IID_IPrintCoreHelper> {
 public:
  // Holds a reference on `core` for its life; `devmode` must outlive it (the PDEV's DEVMODE).
  CDcCoreHelper(IPrintCoreHelperUni* core, DEVMODEW* devmode);

  HRESULT GetOption(const DEVMODEW* devmode, DWORD cbSize, LPCSTR feature, LPCSTR* option) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD cbSize, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD cPairs, DWORD* pairsWritten, DWORD* result) override;
  HRESULT EnumFeatures(LPCSTR** features, DWORD* count) override;
  HRESULT EnumOptions(LPCSTR feature, LPCSTR** options, DWORD* count) override;
  HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) override;
  HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) override;
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                                      LPVOID* ppv) override;

 private:
  ~CDcCoreHelper() override;
  // The whole DEVMODE's size, public part and driver extra.
  DWORD DevmodeSize() const;

  IPrintCoreHelperUni* core_;
  DEVMODEW* devmode_;
};
