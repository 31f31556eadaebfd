// render/plugin/entry: the rendering plug-in's entry (qvrender.dll), on top of the engine: the DLL entry,
// the IPrintOemUni3 object, the DDI hooks and escapes, device attributes and fonts, the settings bridge.
//
// COemUni3: the rendering plug-in object that Unidrv loads (IPrintOemUni3), and its class factory
// COemCF. It hands Unidrv the DDI hook table, creates and destroys the per-PDEV objects with the
// render engine's record, answers the private-DEVMODE requests through CDevmodeHandler, computes the
// PDEV adjustments and declines every optional Unidrv callback (E_NOTIMPL). No exception leaves a
// slot.
#pragma once

#include <memory>

#include "framework/description/support/com_unknown.h"
#include "platform/com/unknown.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/oem_uni.h"

class CDevmodeHandler;
class CDeviceDescription_PlugIn;

namespace Qvpf {

class COemPDEVUni;
class CDeviceModelMgrDdm;

// The plug-in's signature for GetInfo 1, shared with the user-interface plug-in: 'QVPF'.
inline constexpr DWORD kPluginSignature = 0x51565046;
inline constexpr DWORD kRenderDriverVersion = 0x10000;
inline constexpr DWORD kNormalHookMask = 0x24EB;
inline constexpr DWORD kExtendedHookMask = 0x3A5EF;

class COemUni3 final : public CComUnknown<IPrintOemUni3, IID_IPrintOemUni3> {
 public:
  COemUni3();
  COemUni3(const COemUni3&) = delete;
  COemUni3& operator=(const COemUni3&) = delete;

  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override;
  HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override;
  HRESULT EnableDriver(DWORD driverVersion, DWORD size, DRVENABLEDATA* ded) override;
  HRESULT DisableDriver() override;
  HRESULT EnablePDEV(PDEVOBJ devobj, LPWSTR printerName, ULONG cPatterns, HSURF* patterns, ULONG cjGdiInfo,
                     GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo, DRVENABLEDATA* ded, PDEVOEM* devOem) override;
  HRESULT DisablePDEV(PDEVOBJ devobj) override;
  HRESULT ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) override;
  HRESULT PublishDriverInterface(IUnknown* host) override;
  HRESULT GetImplementedMethod(LPSTR methodName) override;
  HRESULT DriverDMS(PVOID devobj, PVOID buffer, DWORD size, DWORD* needed) override;
  HRESULT CommandCallback(PDEVOBJ devobj, DWORD callbackId, DWORD count, DWORD* params, INT* result) override;
  HRESULT ImageProcessing(PDEVOBJ, BYTE*, BITMAPINFOHEADER*, BYTE*, DWORD, IPPARAMS*, BYTE**) override;
  HRESULT FilterGraphics(PDEVOBJ devobj, BYTE* buffer, DWORD length) override;
  HRESULT Compression(PDEVOBJ, BYTE*, BYTE*, DWORD, DWORD, INT*) override;
  HRESULT HalftonePattern(PDEVOBJ, BYTE*, DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD) override;
  HRESULT MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) override;
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override;
  HRESULT DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) override;
  HRESULT DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, DWORD*, DWORD*) override;
  HRESULT TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) override;
  HRESULT OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, PVOID) override;
  HRESULT SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) override;
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override;
  HRESULT WritePrinter(PDEVOBJ, PVOID, DWORD, DWORD*) override;
  HRESULT DownloadPattern(PDEVOBJ, SURFOBJ*, LONG) override;
  HRESULT GetPDEVAdjustment(PDEVOBJ devobj, DWORD adjustType, PVOID buffer, DWORD size, BOOL* done) override;
  HRESULT SetBandSize(PDEVOBJ, DWORD, DWORD, DWORD, DWORD*, DWORD*) override;

  IPrintCoreHelperUni* CoreHelper() const { return coreHelper_; }

 private:
  ~COemUni3();
  // Steps 2 and 3 of EnablePDEV: printer, description and private copy, then the device model over
  // the DEVOBJ's DEVMODEs. False when the model cannot be set up.
  bool SetUpPdev(COemPDEVUni& pdev, const DEVOBJ& devobj);
  HRESULT EnablePdevUnguarded(PDEVOBJ devobj, LPWSTR printerName, ULONG cPatterns, HSURF* patterns, ULONG cjGdiInfo,
                              GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo, PDEVOEM* devOem);
  HRESULT DevModeUnguarded(DWORD mode, OEMDMPARAM* param);
  HRESULT ResetPdevUnguarded(PDEVOBJ oldDevobj, PDEVOBJ newDevobj);
  HRESULT AdjustmentUnguarded(PDEVOBJ devobj, DWORD adjustType, PVOID buffer, BOOL* done);
  CDeviceDescription_PlugIn* Description(HANDLE printer);

  CDeviceDescription_PlugIn* description_ = nullptr;
  IPrintOemDriverUni* driverUni_ = nullptr;
  std::unique_ptr<CDevmodeHandler> devmodeHandler_;
  IPrintCoreHelperUni* coreHelper_ = nullptr;
  struct Adjustment {
    DWORD valid = 0;
    LONG a = 0, b = 0, c = 0, d = 0;
  } adjustment_;
};

class COemCF final : public CComUnknown<IClassFactory, IID_IClassFactory> {
 public:
  COemCF() = default;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ~COemCF() = default;
};

}  // namespace Qvpf
