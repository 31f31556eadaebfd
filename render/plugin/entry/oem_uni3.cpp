/*
 * Serves Unidrv's calls on the rendering plug-in: it answers the DEVMODE requests, hands out the
 * drawing hook table, and makes, resets and frees the per-PDEV object that joins the device model
 * to the engine's record. The host's interfaces come in through PublishDriverInterface and are
 * kept for later calls. EnablePDEV and GetPDEVAdjustment share SetUpPdev, so both read the same
 * job settings. A new PDEV is first built over its own DEVMODE; ResetPDEV then moves an open
 * document from the old one. The entries that run model or handler code catch standard exceptions,
 * so these do not reach the host.
 */
#include "render/plugin/entry/oem_uni3.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/unused_settings_notice.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/sync.h"
#include "platform/user/debug_output.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/ddi_traced_entries.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/enable_pdev_checks.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"
#include "render/plugin/support/extended_hook_host.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"
#include "ui/docevents/jobdata/krw_handler.h"

namespace Qvpf {
namespace {

constexpr DWORD kHandlerForRenderer = 1;
// Each answer GetInfo writes is a single DWORD, so one size serves all the modes it accepts.
constexpr DWORD kInfoBytes = 4;
constexpr DWORD kHookMaskBytes = 4;
// Bytes of the adjustment buffers the two types write into: the third and fourth LONG for type 8,
// the first and second for type 16.
constexpr DWORD kPrintableAdjustBytes = 16;
constexpr DWORD kPaperAdjustBytes = 8;

// Copies bytewise, so the host's buffer need not be aligned. Callers have already checked that it
// holds four bytes.
void WriteDword(PVOID buffer, DWORD value) { std::memcpy(buffer, &value, sizeof value); }

void LogEntry(DWORD bit, const char* text, const DEVMODEW* devmode, CDeviceModelMgr* model) {
  if (!IsLogOn(bit)) return;
  LogTrace(bit, text);
  LogPublicDevmodeDumps(devmode);
  LogPrivateDump(model);
}

// A label line, then the settings a plug-in device model reads from the private part; the part is
// read only when it is a whole part of this driver.
void LogPartSettings(DWORD bit, const char* label, HANDLE printer, CDeviceDescription_PlugIn* description,
                     const void* part) {
  // Leaves before the part is checked or a model is built, so a log that is off costs nothing more
  // than this test.
  if (!IsLogOn(bit)) return;
  LogTrace(bit, label);
  const auto* bytes = static_cast<const BYTE*>(part);
  if (!description || !IsValidPrivateDevmode(printer, bytes)) return;
  // The part's first word is its size, and the check above has matched it with the handler's size,
  // so the range stays inside the part. The copy is declared before the model and so outlives it.
  std::vector<BYTE> copy(bytes, bytes + qv::LoadLE<DWORD>(bytes));
  // A model that refuses its arguments just leaves the dump out. Other exceptions pass on to the
  // guard in DevMode.
  try {
    CDeviceModel_PlugIn model(description, copy, printer);
    LogPrivateDump(&model);
  } catch (const std::invalid_argument&) {
  }
}

// The option, or the empty text when it cannot be read.
std::string OptionOf(CDeviceModelMgr* model, const char* feature) {
  std::string option;
  // Clearing on failure drops any text a failed read left behind, so comparisons such as == "On"
  // come out false.
  if (!model || model->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

}  // namespace

// ---- COemUni3 -----------------------------------------------------------------------------------

COemUni3::COemUni3() { InterlockedIncrement(&qvrender::State().liveObjects); }

// Either pointer may be null: the host may not have offered the interface, and DisableDriver
// clears driverUni_ after releasing it, which prevents a second release here.
COemUni3::~COemUni3() {
  if (driverUni_) driverUni_->Release();
  if (coreHelper_) coreHelper_->Release();
}

// Works in two passes: the first checks the mode and the buffer and reports the size, the second
// writes the value. A call with size 0 thus gets needed = 4 and ERROR_INSUFFICIENT_BUFFER, and can
// be repeated with a buffer of four bytes.
HRESULT COemUni3::GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) {
  if (!needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  switch (mode) {
    case OEMGI_GETSIGNATURE:
    case OEMGI_GETVERSION:
    case OEMGI_GETPUBLISHERINFO:
    case OEMGI_GETREQUESTEDHELPERINTERFACES:
      *needed = kInfoBytes;
      if (size < kInfoBytes || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
  }
  switch (mode) {
    case OEMGI_GETSIGNATURE: WriteDword(buffer, kPluginSignature); return S_OK;
    case OEMGI_GETVERSION: WriteDword(buffer, GetDriverVersionDword()); return S_OK;
    case OEMGI_GETREQUESTEDHELPERINTERFACES: WriteDword(buffer, OEMPUBLISH_IPRINTCOREHELPER); return S_OK;
    // Reached by OEMGI_GETPUBLISHERINFO, which passes the first switch but has no value to give.
    // With too small a buffer it fails earlier, with needed = 4.
    default:
      *needed = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
  }
}

// A description that cannot be loaded becomes null here instead of an exception, so callers must
// be ready to pass null on.
CDeviceDescription_PlugIn* COemUni3::Description(HANDLE printer) {
  try {
    return CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception&) {
    return nullptr;
  }
}

HRESULT COemUni3::DevMode(DWORD mode, OEMDMPARAM* param) {
  try {
    return DevModeUnguarded(mode, param);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT COemUni3::DevModeUnguarded(DWORD mode, OEMDMPARAM* param) {
  if (!param) return E_INVALIDARG;
  // Made at the first call and kept for the later ones. If the constructor throws, the pointer
  // stays empty and the next call tries again.
  if (!devmodeHandler_) {
    devmodeHandler_ = std::make_unique<CDevmodeHandler>(param->hPrinter, kHandlerForRenderer);
  }
  CDevmodeHandler& handler = *devmodeHandler_;
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = handler.GetPrivateDevmodeSize();
      return S_OK;
    case OEMDM_DEFAULT: {
      // A default the handler can copy ends the request here. The costlier way below, building one
      // from a model, runs on any other result.
      HRESULT hr = handler.CopyDefaultDevmode(param, false);
      if (hr == S_OK) return hr;
      if (!description_) description_ = Description(param->hPrinter);
      // A temporary model with no private part and no public DEVMODE, so the defaults do not
      // depend on an existing job. Its inputs are set before Initialize, and the settings are
      // loaded before the handler writes them out.
      CDeviceModelMgrDdm model;
      model.SetPrinterHandle(param->hPrinter);
      model.SetPrivateDevmode({});
      model.SetPublicDevmode(nullptr);
      model.SetGpdHelper(coreHelper_);
      model.SetDescription(description_);
      model.Initialize(0);
      model.LoadSettings(param->hPrinter, 0, false, false);
      return handler.BuildDefaultDevmode(param, &model);
    }
    case OEMDM_CONVERT:
      if (IsLogOn(kLogUniDevModeConvert)) {
        LogTrace(kLogUniDevModeConvert, "<COemUni3::DevMode OEMDM_CONVERT> in");
        LogPublicDevmodeDumps(param->pPublicDMIn);
        if (!description_) description_ = Description(param->hPrinter);
        LogPartSettings(kLogUniDevModeConvert, "OEMDMIn:", param->hPrinter, description_, param->pOEMDMIn);
      }
      return handler.ConvertDevmode(param);
    case OEMDM_MERGE: {
      // The bitwise OR runs both calls whatever either returns. S_OK is 0, so the result is S_OK
      // only when both are; a failure in either keeps the sign bit set, and FAILED still sees it.
      HRESULT hr = handler.ValidateAndMergeDevmode(param) | handler.ApplyDevmodeEmulation(param);
      // Runs even when the merge reported a failure, so the public output is still brought in line
      // with the private one.
      handler.SyncPublicDevmode(param->pPublicDMOut, static_cast<BYTE*>(param->pOEMDMOut), coreHelper_);
      if (IsLogOn(kLogUniDevModeMerge)) {
        LogTrace(kLogUniDevModeMerge, "<COemUni3::DevMode OEMDM_MERGE> out");
        LogPublicDevmodeDumps(param->pPublicDMOut);
        if (!description_) description_ = Description(param->hPrinter);
        LogPartSettings(kLogUniDevModeMerge, "OEMDMIn:", param->hPrinter, description_, param->pOEMDMIn);
        LogPartSettings(kLogUniDevModeMerge, "OEMDMOut:", param->hPrinter, description_, param->pOEMDMOut);
      }
      return hr;
    }
    // Other modes succeed and leave the parameter block untouched.
    default:
      return S_OK;
  }
}

HRESULT COemUni3::EnableDriver(DWORD driverVersion, DWORD size, DRVENABLEDATA* ded) {
  TraceDrvEnableDriver(driverVersion, size, ded);
  if (ded) {
    ULONG count = 0;
    // The table and its count come from one call and must stay together. DriverDMS asks the same
    // host question for its mask, so the hooks announced there and the functions given here are
    // chosen alike.
    const DRVFN* table = GetHookTable(IsExtendedHookHost() != FALSE, &count);
    ded->iDriverVersion = kRenderDriverVersion;
    ded->c = count;
    ded->pdrvfn = const_cast<DRVFN*>(table);
  }
  return S_OK;
}

HRESULT COemUni3::DisableDriver() {
  TraceDrvDisableDriver();
  if (driverUni_) driverUni_->Release();
  // Cleared so that the destructor does not release it again and PublishDriverInterface can fetch
  // it anew. The core helper is kept until the object goes.
  driverUni_ = nullptr;
  return S_OK;
}

// The order matters: the private copy is taken before the model gets a view of it, and the model
// has all its inputs before Initialize. Settings are loaded only into an initialised model.
bool COemUni3::SetUpPdev(COemPDEVUni& pdev, const DEVOBJ& devobj) {
  pdev.printer = devobj.hPrinter;
  pdev.description = Description(devobj.hPrinter);
  // A null part or one that fails the private-DEVMODE check leaves the new object's copy empty,
  // and the model is then given an empty part.
  pdev.SetPrivateDevmodeCopy(static_cast<const BYTE*>(devobj.pOEMDM));
  CDeviceModelMgrDdm* model = pdev.EnsureDeviceModel();
  model->SetPublicDevmode(devobj.pPublicDM);
  model->SetPrivateDevmode(pdev.PrivateDevmodeCopy());
  model->SetDescription(pdev.description);
  // The core's features of this PDEV are those of its DEVMODE, not the core's own defaults.
  model->SetGpdHelper(pdev.BindCoreHelper(coreHelper_, devobj.pPublicDM));
  model->SetPrinterHandle(devobj.hPrinter);
  if (FAILED(model->Initialize(0))) return false;
  model->LoadSettings(devobj.hPrinter, 4, false, false);
  SayUnusedSavedSettings(*model, "qvrender");
  return true;
}

HRESULT COemUni3::EnablePDEV(PDEVOBJ devobj, LPWSTR printerName, ULONG cPatterns, HSURF* patterns, ULONG cjGdiInfo,
                             GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo, DRVENABLEDATA*, PDEVOEM* devOem) {
  try {
    return EnablePdevUnguarded(devobj, printerName, cPatterns, patterns, cjGdiInfo, gdiInfo, cjDevInfo, devInfo,
                               devOem);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT COemUni3::EnablePdevUnguarded(PDEVOBJ devobj, LPWSTR printerName, ULONG cPatterns, HSURF* patterns,
                                      ULONG cjGdiInfo, GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo,
                                      PDEVOEM* devOem) {
  if (!devobj || !devOem) return E_FAIL;
  // The pointer owns the object until release() at the end, so each early return or exception
  // before that destroys it along with its model.
  auto pdev = std::unique_ptr<COemPDEVUni>(new (std::nothrow) COemPDEVUni(JobBlockServices()));
  if (!pdev) return E_FAIL;
  // Without its settings (a description that does not load) the job would carry none of them.
  if (!SetUpPdev(*pdev, *devobj)) return E_FAIL;
  CDeviceModelMgrDdm* model = pdev->GetDeviceModel();
  LogEntry(kLogUniEnablePdev, "<COemUni3::EnablePDEV> in", devobj->pPublicDM, model);
  // The page data is QNT whatever the printer says its device reads: a header that entered
  // PostScript or PCL XL would have the device read QNT bytes as that language.
  if (const std::string kind = OptionOf(model, "PDLKind"); kind == "PS" || kind == "PCL") {
    const std::string text = "qvrender: the printer's page description language is " + kind +
                             ", and this renderer writes QNT page data only; the job was not started";
    OutputDebugStringW(std::u16string(text.begin(), text.end()).c_str());
    return E_FAIL;
  }

  // In the splwow64 process, a watermark, header or footer turns metafile spooling on, and so does
  // a Sigmark the handler reports enabled for a QNT job. A Sigmark that is on but not enabled is
  // switched off instead. Raw-only printers skip all of this and keep their options.
  if (IsSplwow64Process() && !IsRawOnlyPrinter(devobj->hPrinter)) {
    if (HasWatermarkName(model) || IsHeaderFooterOn(model)) {
      model->SetCurrentOption("MetafileSpool", "True");
    } else if (OptionOf(model, "PDLKind") == "QNT" && OptionOf(model, "Sigmark") == "On") {
      CKrwHandler marking(devobj->hPrinter, model);
      if (marking.IsEnabled()) model->SetCurrentOption("MetafileSpool", "True");
      else model->SetCurrentOption("Sigmark", "Off");
    }
  }

  // Runs after the spooling choice and before the engine record is made, because the record reads
  // its attribute cache from the model. An option changed later would not be in that cache.
  RunRenderSettingsCheck(model);
  // Kept on the object because ResetPDEV may load the document's settings over the model; the
  // colour is put back from here until a page has started.
  if (OptionOf(model, "ApplicationSpecifyDmColor") == "On") {
    std::string color;
    if (model->GetCurrentOption("OutputColor", color) == S_OK) pdev->applicationColor = color;
  }

  // A failed engine record is not reported to the host: every later DDI call then fails the
  // record check.
  pdev->renderPdev = TraceDrvEnablePDEV(devobj->pPublicDM, nullptr, cPatterns, patterns, cjGdiInfo, gdiInfo,
                                        cjDevInfo, devInfo, devobj->hEngine, printerName, devobj->hPrinter,
                                        pdev.get());
  LogEntry(kLogUniEnablePdev, "<COemUni3::EnablePDEV> out", devobj->pPublicDM, model);
  // Forgets the sizes measured for an earlier DEVMODE, so the next GetPDEVAdjustment measures
  // again.
  adjustment_ = Adjustment{};
  *devOem = pdev.release()->AsHostPdev();
  return S_OK;
}

HRESULT COemUni3::DisablePDEV(PDEVOBJ devobj) {
  COemPDEVUni* pdev = COemPDEVUni::FromDevobj(devobj);
  if (!pdev) return S_OK;
  // The engine's record goes first, since it was given a pointer back to this object. Clearing
  // pdevOEM afterwards makes a repeated call return at the null check above.
  TraceDrvDisablePDEV(pdev->renderPdev);
  pdev->renderPdev = nullptr;
  delete pdev;
  devobj->pdevOEM = nullptr;
  return S_OK;
}

HRESULT COemUni3::ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) {
  try {
    return ResetPdevUnguarded(oldDevobj, newDevobj);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Runs in a fixed order: the engine's records, then the plug-in objects, then the attribute cache,
// then the colour. A failure in either of the first two steps ends the reset with E_FAIL.
HRESULT COemUni3::ResetPdevUnguarded(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) {
  COemPDEVUni* older = COemPDEVUni::FromDevobj(oldDevobj);
  COemPDEVUni* newer = COemPDEVUni::FromDevobj(newDevobj);
  // With no object on one side there is nothing to hand over, and that is not an error.
  if (!older || !newer) return S_OK;
  if (!TraceDrvResetPDEV(older->renderPdev, newer->renderPdev)) return E_FAIL;
  if (!newer->TakeOver(older)) return E_FAIL;
  // The new record's cache was read over the model as it was before the hand-over.
  LoadDeviceAttributeCache(newer->renderPdev, TRUE);
  DocumentInfoUni* info = newer->GetDocumentInfo();
  CDeviceModelMgrDdm* model = newer->GetDeviceModel();
  // TakeOver may have applied the document's settings block over OutputColor. Before the first
  // page the application's own choice wins; once a page has started the document's colour stays.
  if (info && !info->PageStarted() && !newer->applicationColor.empty() && model)
    model->SetCurrentOption("OutputColor", newer->applicationColor);
  return S_OK;
}

// May be called more than once: an interface already held is not asked for again. The core helper
// is optional and its absence is not reported; the result is that of the driver interface.
// QueryInterface gives a reference, which this object must release.
HRESULT COemUni3::PublishDriverInterface(IUnknown* host) {
  if (!host) return E_POINTER;
  if (!coreHelper_) {
    void* helper = nullptr;
    if (SUCCEEDED(host->QueryInterface(IID_IPrintCoreHelperUni, &helper)) && helper) {
      coreHelper_ = static_cast<IPrintCoreHelperUni*>(helper);
      SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
    }
  }
  if (driverUni_) return S_OK;
  void* driver = nullptr;
  HRESULT hr = host->QueryInterface(IID_IPrintOemDriverUni, &driver);
  driverUni_ = SUCCEEDED(hr) ? static_cast<IPrintOemDriverUni*>(driver) : nullptr;
  return hr;
}

HRESULT COemUni3::GetImplementedMethod(LPSTR) { return S_FALSE; }

HRESULT COemUni3::DriverDMS(PVOID devobjArg, PVOID buffer, DWORD size, DWORD* needed) {
  if (!buffer || size < kHookMaskBytes) {
    if (needed) *needed = kHookMaskBytes;
    return E_NOTIMPL;
  }
  // The extended host gets a fixed mask, whatever the device model says.
  if (IsExtendedHookHost()) {
    WriteDword(buffer, kExtendedHookMask);
    return S_OK;
  }
  // The option can only add hooks to the normal mask: Type1 adds alpha blending, Type3 transparent
  // blits and Type2 both. Any other value, a failed read or an exception leaves the mask as it is
  // here.
  DWORD mask = kNormalHookMask;
  COemPDEVUni* pdev = COemPDEVUni::FromDevobj(static_cast<const DEVOBJ*>(devobjArg));
  if (pdev && pdev->GetDeviceModel()) {
    std::string method;
    try {
      if (pdev->GetDeviceModel()->GetCurrentOption("TransparentProcessMethod", method) == S_OK) {
        if (method == "Type1") mask |= HOOK_ALPHABLEND;
        else if (method == "Type2") mask |= HOOK_ALPHABLEND | HOOK_TRANSPARENTBLT;
        else if (method == "Type3") mask |= HOOK_TRANSPARENTBLT;
      }
    } catch (const std::exception&) {
    }
  }
  WriteDword(buffer, mask);
  return S_OK;
}

HRESULT COemUni3::CommandCallback(PDEVOBJ, DWORD, DWORD, DWORD*, INT* result) {
  if (result) *result = 0;
  return S_OK;
}

HRESULT COemUni3::FilterGraphics(PDEVOBJ devobj, BYTE* buffer, DWORD length) {
  if (!driverUni_) return S_FALSE;
  DWORD written = 0;
  // Success is judged by the byte count and not by the call's result. The count starts at 0, so a
  // call that writes nothing fails the comparison unless length is 0 too.
  driverUni_->DrvWriteSpoolBuf(devobj, buffer, length, &written);
  return written == length ? S_OK : S_FALSE;
}

// E_NOTIMPL here and in the methods below tells Unidrv that the plug-in does not take over the
// step.
HRESULT COemUni3::ImageProcessing(PDEVOBJ, BYTE*, BITMAPINFOHEADER*, BYTE*, DWORD, IPPARAMS*, BYTE**) {
  return E_NOTIMPL;
}
HRESULT COemUni3::Compression(PDEVOBJ, BYTE*, BYTE*, DWORD, DWORD, INT*) { return E_NOTIMPL; }
HRESULT COemUni3::HalftonePattern(PDEVOBJ, BYTE*, DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD) { return E_NOTIMPL; }
HRESULT COemUni3::MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) { return E_NOTIMPL; }
HRESULT COemUni3::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, DWORD*, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, PVOID) { return E_NOTIMPL; }
HRESULT COemUni3::SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) { return E_NOTIMPL; }
HRESULT COemUni3::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                  MIX) {
  return E_NOTIMPL;
}
HRESULT COemUni3::WritePrinter(PDEVOBJ, PVOID, DWORD, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadPattern(PDEVOBJ, SURFOBJ*, LONG) { return E_NOTIMPL; }
HRESULT COemUni3::SetBandSize(PDEVOBJ, DWORD, DWORD, DWORD, DWORD*, DWORD*) { return E_NOTIMPL; }

HRESULT COemUni3::GetPDEVAdjustment(PDEVOBJ devobj, DWORD adjustType, PVOID buffer, DWORD size, BOOL* done) {
  if (!devobj || !buffer || !done) return S_FALSE;
  // The buffer is written only as far as the host says it reaches.
  if (adjustType == PDEV_ADJUST_PRINTABLE_TYPE) {
    if (size < kPrintableAdjustBytes) return S_FALSE;
  } else if (adjustType == PDEV_ADJUST_PAPER_TYPE) {
    if (size < kPaperAdjustBytes) return S_FALSE;
  } else {
    return S_FALSE;
  }
  try {
    // An exception during measuring is answered with S_OK, and since the done flag is set last, it
    // is still as the host passed it.
    return AdjustmentUnguarded(devobj, adjustType, buffer, done);
  } catch (const std::exception&) {
    return S_OK;
  }
}

HRESULT COemUni3::AdjustmentUnguarded(PDEVOBJ devobj, DWORD adjustType, PVOID buffer, BOOL* done) {
  // The first call measures through a temporary PDEV object that is destroyed at the end of this
  // block. Both adjustment types are served from the one result until EnablePDEV resets it.
  if (!adjustment_.valid) {
    auto pdev = std::unique_ptr<COemPDEVUni>(new (std::nothrow) COemPDEVUni(JobBlockServices()));
    if (!pdev) return S_OK;
    SetUpPdev(*pdev, *devobj);
    LogEntry(kLogUniEnablePdev, "<COemUni3::GetPDEVAdjustment> in", devobj->pPublicDM, pdev->GetDeviceModel());
    LONG a = 0, b = 0, pair[2] = {};
    // A failed measurement leaves the cache invalid, so the next call tries again, and the host's
    // buffer and flag stay untouched.
    if (!TraceGetSurfaceSize(devobj->hEngine, devobj->hPrinter, pdev.get(), &a, &b, pair)) return S_OK;
    adjustment_ = Adjustment{1, a, b, pair[0], pair[1]};
  }
  LONG values[2];
  // With a four-byte LONG the printable pair starts at byte 8 and ends at byte 16, just the size
  // checked for that type. The paper pair starts at byte 0 and ends at 8.
  const std::size_t offset = adjustType == PDEV_ADJUST_PRINTABLE_TYPE ? 2 * sizeof(LONG) : 0;
  if (adjustType == PDEV_ADJUST_PRINTABLE_TYPE) values[0] = adjustment_.a, values[1] = adjustment_.b;
  else values[0] = adjustment_.c, values[1] = adjustment_.d;
  BYTE* bytes = static_cast<BYTE*>(buffer) + offset;
  // Values the host already has are not reported as a change, so the flag is set only when bytes
  // really differ.
  if (std::memcmp(bytes, values, sizeof values) == 0) return S_OK;
  std::memcpy(bytes, values, sizeof values);
  *done = TRUE;
  return S_OK;
}

// ---- COemCF -------------------------------------------------------------------------------------

HRESULT COemCF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) COemUni3();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  // Drops the creator's own reference. After a successful query the caller holds the one that
  // remains; after a failed one this releases the object, and ppv gives the caller nothing to
  // free.
  object->Release();
  return hr;
}

// Keeps a count apart from the one for live objects, so a lock can be held while no object exists.
// Each TRUE must be matched by a FALSE.
HRESULT COemCF::LockServer(BOOL lock) {
  if (lock) InterlockedIncrement(&qvrender::State().serverLocks);
  else InterlockedDecrement(&qvrender::State().serverLocks);
  return S_OK;
}

}  // namespace Qvpf
