/*
 * Answers the core driver's user-interface calls from one device model, manager_, which is set up
 * from the printer's description and a private DEVMODE part and then serves the DEVMODE requests,
 * the property sheets, the capability questions and the printer events. The description and the
 * DEVMODE handler come from the first printer that yields them and are then kept, so an object is
 * tied to that printer. PublishDriverInterface supplies the core helper and sets pscript_, on
 * which many answers depend, so it belongs before the other calls. Settings are loaded into the
 * model after its set-up.
 */
#include "ui/core/entry/oem_ui.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/base/devmode.h"
#include "framework/settings/devmode/framework_devmode_lock.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/printer_read_scope.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/kernel/sync.h"
#include "platform/spooler/printers.h"
#include "ui/core/data/font_substitute.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/core/devcaps/dev_caps_kept_set_ups.h"
#include "ui/core/devcaps/dev_caps_model_set_up.h"
#include "ui/core/entry/ui_plugin_state.h"
#include "ui/core/data/layout_handler.h"
#include "ui/core/pages/prop_sheet.h"
#include "ui/core/data/ui_support.h"

namespace Qvpf {

namespace {

// An open printer handle closed at the end of the scope; null when the open failed.
class ScopedPrinter {
 public:
  ScopedPrinter(LPCWSTR name, DWORD access) {
    if (!name) return;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    // An access of 0 passes no defaults, so the spooler picks the access; the delete events open
    // the printer this way.
    if (!OpenPrinterW(name, &printer_, access ? &defaults : nullptr)) printer_ = nullptr;
  }
  ~ScopedPrinter() {
    if (printer_) ClosePrinter(printer_);
  }
  ScopedPrinter(const ScopedPrinter&) = delete;
  ScopedPrinter& operator=(const ScopedPrinter&) = delete;
  HANDLE get() const { return printer_; }

 private:
  HANDLE printer_ = nullptr;
};

// The text after the last ',' of a comma-separated list; the whole text without a comma.
std::u16string LastListEntry(const std::u16string& list) {
  // In u"a.dll,b.dll" the comma is at 5 and the result is u"b.dll"; a list that ends in a comma
  // gives an empty text.
  const auto comma = list.rfind(u',');
  return comma == std::u16string::npos ? list : list.substr(comma + 1);
}

}  // namespace

IOemUI::IOemUI() { NoteUiObjectMade(); }

IOemUI::~IOemUI() {
  if (coreHelper_) coreHelper_->Release();
  coreHelper_ = nullptr;
  if (coreUI_) coreUI_->Release();
  coreUI_ = nullptr;
  // The sheet goes first because it was built over dataMgr_. The data manager's pointers are then
  // cleared before the handlers they point at are destroyed, so it holds no dangling pointer in
  // between.
  sheet_.reset();
  devmodeHandler_.reset();
  dataMgr_.SetLayoutHandler(nullptr);
  dataMgr_.SetCstHandler(nullptr);
  dataMgr_.SetResourceHandler(nullptr);
  layout_.reset();
  cst_.reset();
  resources_.reset();
  devCaps_.reset();
  NoteUiObjectDestroyed();
}

HRESULT IOemUI::GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) {
  if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO &&
                  mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  *needed = sizeof(DWORD);
  // The needed size is set before this check, so a caller can pass a null buffer, read 4 from it
  // and call again.
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  DWORD value = 0;
  switch (mode) {
    case OEMGI_GETSIGNATURE: value = kPrivatePartSignature; break;
    case OEMGI_GETVERSION: value = GetDriverVersionDword(); break;
    case OEMGI_GETPUBLISHERINFO:
      *needed = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
    // The check at the top lets four modes through, so this case is
    // OEMGI_GETREQUESTEDHELPERINTERFACES alone.
    default: value = OEMPUBLISH_IPRINTCOREHELPER; break;
  }
  std::memcpy(buffer, &value, sizeof value);
  return S_OK;
}

void IOemUI::EnsureDescription(HANDLE printer) {
  // A description once found is kept whatever printer is passed later; a failed load leaves null,
  // so the next call tries again.
  if (description_) return;
  try {
    description_ = CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument&) {
    description_ = nullptr;  // a description that does not load leaves the object without one
  }
}

std::span<BYTE> IOemUI::HostPrivatePart(HANDLE printer, void* part) {
  if (!part || !EnsureDevmodeHandler(printer)) return {};
  // The host passes a bare pointer, so the length comes from the DEVMODE handler. Without a part
  // or a handler the span is empty, and the model is set up without a private part.
  return {static_cast<BYTE*>(part), devmodeHandler_->GetPrivateDevmodeSize()};
}

HRESULT IOemUI::SetupModel(std::span<BYTE> privateDevmode) {
  // Covers the private part, the description and Initialize; the callers put the printer, and the
  // public DEVMODE where they have one, into manager_ beforehand.
  return SetUpPlugInModel(manager_, privateDevmode, description_);
}

bool IOemUI::BuildDataManager() {
  if (!description_) return false;
  if (!layout_) {
    auto layout = std::make_unique<CLayoutHandler>();
    // Initialised as a local first: if Initialize throws, layout_ is still empty and the next call
    // builds it afresh instead of using a half-made one.
    layout->Initialize(description_, &manager_);
    layout_ = std::move(layout);
  }
  if (!cst_) cst_.reset(CreateCstHandler(description_, &manager_));
  if (!resources_) resources_ = std::make_unique<CResourceHandler>(description_->GetFolder());
  // The pointers are set on each call, while the handlers behind them are made once, so a repeated
  // call hands over the same ones.
  dataMgr_.SetModelMgr(&manager_);
  dataMgr_.SetLayoutHandler(layout_.get());
  dataMgr_.SetCstHandler(cst_.get());
  dataMgr_.SetResourceHandler(resources_.get());
  return true;
}

bool IOemUI::EnsureDevmodeHandler(HANDLE printer) {
  if (!devmodeHandler_) {
    try {
      devmodeHandler_ = std::make_unique<CDevmodeHandler>(printer, CDevmodeHandler::kUserInterface);
    } catch (const std::bad_alloc&) {
      devmodeHandler_.reset();
    }
  }
  return devmodeHandler_ != nullptr;
}

void IOemUI::TraceDevmode(HANDLE printer, std::span<BYTE> privatePart, const DEVMODEW* publicDevmode,
                          const char* line) {
  EnsureDescription(printer);
  std::unique_ptr<CDeviceModel_PlugIn> model;
  try {
    // The dump gets a model of its own over the given part, so tracing does not disturb the
    // settings or pointers in manager_.
    model = std::make_unique<CDeviceModel_PlugIn>(description_, privatePart, printer);
  } catch (const std::invalid_argument&) {
    model.reset();  // without a description the line and the public dumps are written alone
  }
  LogTrace(kLogUiDevModeConvert | kLogUiDevModeMerge, line);
  LogPublicDevmodeDumps(publicDevmode);
  if (model) LogPrivateDump(model.get());
}

HRESULT IOemUI::DevMode(DWORD mode, OEMDMPARAM* param) {
  // The scope lasts until the method returns, so it also covers the model set-up for DEFAULT and
  // the trace output.
  CFrameworkDevmodeLockScope lock;
  const bool request = mode == OEMDM_SIZE || mode == OEMDM_DEFAULT || mode == OEMDM_CONVERT || mode == OEMDM_MERGE;
  if (!request) return S_OK;
  // Every request reads and writes through the parameters; without them nothing can be answered.
  if (!param) return E_INVALIDARG;
  // Without a handler no request can be answered; saying S_OK would leave SIZE without a size and
  // DEFAULT without a default part.
  if (!EnsureDevmodeHandler(param->hPrinter)) return E_OUTOFMEMORY;
  CDevmodeHandler& handler = *devmodeHandler_;
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = handler.GetPrivateDevmodeSize();
      return S_OK;
    case OEMDM_DEFAULT: {
      // The ready default is copied when there is one. Otherwise the model is set up without a
      // private part, its settings are loaded from the printer, and the default is built from
      // them; building before the load would miss the printer's settings.
      if (handler.CopyDefaultDevmode(param, true) == S_OK) return S_OK;
      EnsureDescription(param->hPrinter);
      manager_.SetPrinterHandle(param->hPrinter);
      SetupModel({});
      manager_.LoadSettings(param->hPrinter, 0, false, false);
      return handler.BuildDefaultDevmode(param, &manager_);
    }
    case OEMDM_CONVERT:
      if (IsLogOn(kLogUiDevModeConvert)) {
        // The input part is dumped only where it lies inside the input DEVMODE's driver extra.
        BYTE* in = static_cast<BYTE*>(param->pOEMDMIn);
        const auto* publicIn = reinterpret_cast<const BYTE*>(param->pPublicDMIn);
        // The extra starts at dmSize and ends at dmSize + dmDriverExtra. With 220 and 1000 the end
        // is at 1220, so a part at 300 is dumped for 920 bytes, and one at 1220 counts as outside.
        const BYTE* extraEnd =
            publicIn ? publicIn + param->pPublicDMIn->dmSize + param->pPublicDMIn->dmDriverExtra : nullptr;
        const bool inside = in && publicIn && in >= publicIn + param->pPublicDMIn->dmSize && in < extraEnd;
        TraceDevmode(param->hPrinter,
                     inside ? std::span<BYTE>(in, static_cast<std::size_t>(extraEnd - in)) : std::span<BYTE>(),
                     param->pPublicDMIn, "<IOemUI::DevMode OEMDM_CONVERT> in");
      }
      return handler.ConvertDevmode(param);
    default: {  // OEMDM_MERGE
      const HRESULT hr = handler.ValidateAndMergeDevmode(param);
      // The core's part is merged after a validation that returned S_OK. The paper size and the
      // trace below follow whatever the result was, and the validation's result is what the caller
      // gets.
      if (hr == S_OK) handler.MergeDevmode(param->pPublicDMOut, static_cast<BYTE*>(param->pOEMDMOut), coreHelper_);
      if (const DEVMODEW* out = param->pPublicDMOut)
        manager_.SetRequestedPaperSize(out->dmPaperSize, static_cast<int>(out->dmFields & DM_PAPERSIZE));
      if (IsLogOn(kLogUiDevModeMerge))
        TraceDevmode(param->hPrinter, HostPrivatePart(param->hPrinter, param->pOEMDMOut), param->pPublicDMOut,
                     "<IOemUI::DevMode OEMDM_MERGE> out");
      return hr;
    }
  }
}

HRESULT IOemUI::PublishDriverInterface(IUnknown* driver) {
  if (!driver) return E_FAIL;
  if (!coreHelper_) {
    void* found = nullptr;
    // PostScript is asked for before Unidrv, and the answer fixes pscript_. The capability handler
    // is made with that flag, so a helper published after the first question would not change it.
    if (driver->QueryInterface(IID_IPrintCoreHelperPS, &found) == S_OK && found) {
      coreHelper_ = static_cast<IPrintCoreHelperPS*>(found);
      SetCoreDriverKindFlag(kCoreDriverKindPScript);
      // The model uses the same helper; the reference gained from QueryInterface belongs to this
      // object and is released in its destructor.
      manager_.SetPpdHelper(static_cast<IPrintCoreHelperPS*>(found));
      pscript_ = 1;
      return S_OK;
    }
    found = nullptr;
    if (driver->QueryInterface(IID_IPrintCoreHelperUni, &found) == S_OK && found) {
      coreHelper_ = static_cast<IPrintCoreHelperUni*>(found);
      SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
      manager_.SetGpdHelper(static_cast<IPrintCoreHelperUni*>(found));
      pscript_ = 0;
      return S_OK;
    }
  }
  // Reached when a helper is already held or this driver offers none. The object then takes one
  // core UI interface, and a second is refused.
  if (coreUI_) return E_FAIL;
  void* found = nullptr;
  if (driver->QueryInterface(IID_IPrintCoreUI2, &found) == S_OK && found) {
    coreUI_ = static_cast<IPrintCoreUI2*>(found);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT IOemUI::CommonUIProp(DWORD mode, OEMCUIPPARAM* param) {
  if (mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  // Without an item array the core is asking how many option items the plug-in adds; the answer is
  // none.
  if (param && !param->pOEMOptItems) param->cOEMOptItems = 0;
  return S_OK;
}

HRESULT IOemUI::DispatchToSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
  try {
    // Exceptions end here, because the caller is on the other side of a COM interface and cannot
    // handle them; it gets E_FAIL and a result of 0.
    return static_cast<HRESULT>(sheet_->Dispatch(info, lParam));
  } catch (const std::exception& error) {
    LogUiFailure("IOemUI property sheets", error);
    if (info) info->Result = 0;
    return E_FAIL;
  }
}

// The core's sheet parameters of a sheet call; none when they are missing or of another size.
static OEMUIPSPARAM* SheetParams(PROPSHEETUI_INFO* info) {
  auto* params = info ? reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit) : nullptr;
  return params && params->cbSize == sizeof(OEMUIPSPARAM) ? params : nullptr;
}

HRESULT IOemUI::DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  OEMUIPSPARAM* params = SheetParams(info);
  // The sheet is built on the first call that brings valid parameters and kept for the calls that
  // follow. The model must be complete before the constructor runs, since the sheet works on it
  // through dataMgr_. If the build fails, sheet_ stays null and the call returns S_OK without
  // dispatching.
  if (!sheet_ && params) {
    EnsureDescription(params->hPrinter);
    manager_.SetPublicDevmode(params->pPublicDM);
    manager_.SetPrinterHandle(params->hPrinter);
    if (SetupModel(HostPrivatePart(params->hPrinter, params->pOEMDM)) == S_OK && BuildDataManager())
      sheet_.reset(new (std::nothrow)
                       CDocumentPropSheet(&dataMgr_, info->hComPropSheet, params, info->pfnComPropSheet));
    // The outside libraries the sheet's controls call get this object as the plug-in's.
    if (sheet_) sheet_->Context().SetPluginObject(this);
    // Runs even when no sheet could be made.
    UpgradePerUserKeyFlags(params->hPrinter);
  }
  if (!sheet_) return S_OK;
  const bool trace = IsLogOn(kLogUiDocumentPropertySheets);
  const DEVMODEW* publicDevmode = params ? params->pPublicDM : nullptr;
  if (trace) {
    LogTrace(kLogUiDocumentPropertySheets, "<IOemUI::DocumentPropertySheets> in");
    LogPublicDevmodeDumps(publicDevmode);
    LogPrivateDump(&manager_);
  }
  const HRESULT result = DispatchToSheet(info, lParam);
  if (trace) {
    LogTrace(kLogUiDocumentPropertySheets, "<IOemUI::DocumentPropertySheets> out");
    LogPublicDevmodeDumps(publicDevmode);
    LogPrivateDump(&manager_);
  }
  return result;
}

HRESULT IOemUI::DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  OEMUIPSPARAM* params = SheetParams(info);
  if (!sheet_ && params) {
    EnsureDescription(params->hPrinter);
    // The core UI has to reach the data manager before the sheet is built over it. Unlike the
    // document sheet, this one sets no public DEVMODE on the model.
    if (coreUI_) dataMgr_.SetCoreUI(coreUI_, params->poemuiobj);
    manager_.SetPrinterHandle(params->hPrinter);
    if (SetupModel(HostPrivatePart(params->hPrinter, params->pOEMDM)) == S_OK && BuildDataManager())
      sheet_.reset(new (std::nothrow) CDevicePropSheet(&dataMgr_, info->hComPropSheet, params, info->pfnComPropSheet));
    if (sheet_) sheet_->Context().SetPluginObject(this);
    UpgradePerUserKeyFlags(params->hPrinter);
  }
  if (!sheet_) return S_OK;
  return DispatchToSheet(info, lParam);
}

HRESULT IOemUI::DevQueryPrintEx(POEMUIOBJ, PVOID, DEVMODEW*, PVOID) { return E_NOTIMPL; }

HRESULT IOemUI::PrepareModelForQuery(HANDLE printer, DEVMODEW* publicDevmode, std::span<BYTE> privatePart) {
  // A null printer leaves the description as it is, and the set-up fails if there is none yet.
  if (printer) EnsureDescription(printer);
  return SetModelUpForQuestion(manager_, printer, publicDevmode, privatePart, description_);
}

// Tries the cheapest source first: an entry that needs no model, then an answer this process kept,
// then a model it kept, and last this object's own model, set up for the question. An index that
// is not served, or a failure on the last road, gives E_NOTIMPL so that the core can answer
// itself.
HRESULT IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE printer, LPWSTR, WORD capability, PVOID output,
                                   DEVMODEW* publicDevmode, PVOID privateDevmode, DWORD oldValue, DWORD* result) {
  if (!IsDevCapsIndexServed(capability, pscript_ != 0) || !result) return E_NOTIMPL;
  // Made for the first question's printer and core kind and reused for later questions on this
  // object.
  if (!devCaps_) devCaps_.reset(new (std::nothrow) CDevCaps_Handler(&manager_, pscript_ != 0, printer, true));
  if (!devCaps_) return E_NOTIMPL;
  // The status depends on the index and not on the source of the answer, so each road below
  // returns the same one.
  const HRESULT status = devCaps_->GetStatus(capability);
  if (status == E_NOTIMPL) return E_NOTIMPL;
  // The question is answered for one printer: what the model's set-up reads of it again and again is read once.
  const CPrinterReadScope reads(printer);
  if (devCaps_->Query(0, capability, output, oldValue, result)) return status;
  // An answer this process computed for the same question moments ago spares setting the model up.
  auto question = KeptAnswerQuestion(printer, capability, publicDevmode, privateDevmode);
  if (question && CDevCapsKeptAnswers::Instance().Answer(*question, output, result)) {
    NoteModelNotSetUp(std::move(question->devmode));
    return status;
  }
  // A model the process set up for the same question before answers in place of this object's own.
  if (question) {
    // The outer optional is empty when no kept model could be had, and the object's own is set up
    // below. A false inside means that the kept model could not answer; that ends the question
    // without a second try.
    if (const auto answered = AnswerFromKeptSetUp(*question, output, oldValue, result)) {
      NoteModelNotSetUp(std::move(question->devmode));
      return *answered ? status : E_NOTIMPL;
    }
  }
  // The object's own model is set up over the object's copy of the DEVMODE, kept as long as the model
  // points at it: an UpgradePrinter on this object later reads it, when the asker's buffer may be gone.
  // A DEVMODE too short to hold its own size fields is not read at all.
  if (publicDevmode && publicDevmode->dmSize < qv::kDevmodeMinPublicSize) return E_NOTIMPL;
  // The DEVMODE is copied out of the question, not moved, because KeepModelAnswers still needs the
  // question whole further down.
  questionDevmode_ =
      question ? question->devmode : DevCapsDevmode::Copy(publicDevmode, HostPrivatePart(printer, privateDevmode));
  if (PrepareModelForQuery(printer, questionDevmode_->Public(), questionDevmode_->Private()) != S_OK)
    return E_NOTIMPL;
  if (!devCaps_->Query(1, capability, output, oldValue, result)) return E_NOTIMPL;
  if (question) KeepModelAnswers(*devCaps_, *question, output, *result);
  return status;
}

void IOemUI::NoteModelNotSetUp(DevCapsDevmode devmode) {
  // A store kind of 9 means that no settings were loaded into manager_. The copy then lets
  // UpgradePrinter set the model up later. Once settings are loaded the model may point into
  // questionDevmode_, and replacing it here would pull those bytes away.
  if (manager_.GetStoreKind() == 9) questionDevmode_ = std::move(devmode);
}

std::optional<bool> IOemUI::AnswerFromKeptSetUp(const DevCapsQuestion& question, void* output, DWORD oldValue,
                                                DWORD* result) {
  CDevCapsKeptSetUps& kept = CDevCapsKeptSetUps::Instance();
  // The set-up is taken out of the process's store for the length of the question and owned here
  // until Keep hands it back.
  std::unique_ptr<CDevCapsSetUp> setUp = kept.TakeOrMake(question, description_, manager_);
  if (!setUp) return std::nullopt;
  CDevCaps_Handler& handler = setUp->Lend(manager_);
  const bool answered = handler.Query(1, question.index, output, oldValue, result);
  if (answered) KeepModelAnswers(handler, question, output, *result);
  // The set-up was lent this object's manager_ and goes back to a store that outlives the object,
  // so the loan has to end before Keep. The answers are kept above, while the handler is still on
  // loan.
  setUp->Return();
  kept.Keep(std::move(setUp));
  return answered;
}

std::optional<DevCapsQuestion> IOemUI::KeptAnswerQuestion(HANDLE printer, WORD capability,
                                                          const DEVMODEW* publicDevmode, void* privateDevmode) {
  // Without a printer there is nothing to tell one question from another, so neither kept answers
  // nor kept models are used.
  if (!printer) return std::nullopt;
  // The host hands the DEVMODE without its length: the model reads dmSize + dmDriverExtra bytes of
  // it, and so does the question. One too short to hold those fields is not kept.
  if (publicDevmode && publicDevmode->dmSize < qv::kDevmodeMinPublicSize) return std::nullopt;
  DevCapsDevmode devmode = DevCapsDevmode::Copy(publicDevmode, HostPrivatePart(printer, privateDevmode));
  // The description is part of what identifies the question, so it is looked up before the
  // question is made.
  EnsureDescription(printer);
  return MakeDevCapsQuestion(printer, capability, pscript_ != 0, description_, std::move(devmode),
                             coreHelper_ != nullptr);
}

void IOemUI::RefreshDeviceCaps(HANDLE printer) {
  if (!devCaps_)
    devCaps_.reset(new (std::nothrow) CDevCaps_HandlerForDevice(&manager_, pscript_ != 0, printer, true));
  if (!devCaps_) return;
  // The callers have just loaded and saved settings of kind 7 or 8; the refreshed answers are
  // computed from kind 0, so that is loaded first.
  manager_.LoadSettings(printer, 0, false, false);
  devCaps_->Refresh(kDeviceRefreshList, static_cast<DWORD>(std::size(kDeviceRefreshList)), 1, false);
}

HRESULT IOemUI::UpgradePrinter(DWORD, LPBYTE info) {
  // Nothing to carry over while no settings were loaded into this object's model, nor would have been
  // but for a model the process keeps.
  if ((manager_.GetStoreKind() == 9 && !questionDevmode_) || !info) return E_NOTIMPL;
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  // Full access is needed because the upgrade saves settings and deletes a value in the printer's
  // data.
  ScopedPrinter printer(upgrade->pPrinterName, PRINTER_ALL_ACCESS);
  if (!printer.get()) return E_NOTIMPL;
  try {
    // A question answered without this object's model: it is set up now as that question would have
    // set it up, over the object's copy of the question's DEVMODE (the asker's buffer may be gone).
    if (manager_.GetStoreKind() == 9) {
      EnsureDescription(printer.get());
      if (SetModelUpForQuestion(manager_, printer.get(), questionDevmode_->Public(), questionDevmode_->Private(),
                                description_) != S_OK)
        return E_NOTIMPL;
    }
    // Load and save use the same kind, and both must precede RefreshDeviceCaps, which loads kind 0
    // over these settings.
    manager_.LoadSettings(printer.get(), 8, false, false);
    manager_.SaveSettings(printer.get(), 8);
    DeletePrinterDataValue(printer.get(), u"", u"DeviceFontTable");
    RefreshDeviceCaps(printer.get());
  } catch (const std::exception& error) {
    // A description that no longer loads: the upgrade carries nothing over.
    LogUiFailure("IOemUI::UpgradePrinter", error);
  }
  // Also the answer after a completed upgrade, so the return value does not tell whether anything
  // was carried over.
  return E_NOTIMPL;
}

HRESULT IOemUI::PrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  if (event == PRINTER_EVENT_DELETE_CONNECTION || event == PRINTER_EVENT_DELETE) {
    ScopedPrinter printer(printerName, 0);
    // The per-user data goes when the printer can still be opened; otherwise the event is answered
    // S_OK with nothing deleted.
    if (printer.get()) DeletePerUserPrinterData(printer.get());
    return S_OK;
  }
  if (event != PRINTER_EVENT_INITIALIZE) return E_NOTIMPL;
  ScopedPrinter opened(printerName, PRINTER_ALL_ACCESS);
  HANDLE printer = opened.get();
  // A printer that cannot be opened is passed over with S_OK; an exception during initialisation
  // is what gives E_FAIL.
  if (!printer) return S_OK;
  try {
    InitializePrinter(printer);
  } catch (const std::exception& error) {
    // A description that does not load leaves the printer uninitialised, and the spooler is told.
    LogUiFailure("IOemUI::PrinterEvent", error);
    return E_FAIL;
  }
  return S_OK;
}

void IOemUI::InitializePrinter(HANDLE printer) {
  std::u16string identity;
  // Without an identity UserEntrySubPath is not written, and the rest of the initialisation goes
  // on.
  if (GetPrinterIdentity(printer, &identity))
    SetPrinterDataString(printer, u"", u"UserEntrySubPath", GetUserRegistryBasePath(printer) + u"\\" + identity);
  const BYTE* storedDefault = nullptr;
  if (EnsureDevmodeHandler(printer)) {
    // The default is ensured before its pointer is fetched. The pointer leads into the handler's
    // buffer, so devmodeHandler_ must stay alive while the model uses it. Without a handler the
    // model is set up with an empty part.
    devmodeHandler_->EnsureDefaultDevmode();
    storedDefault = devmodeHandler_->GetStoredDefaultDevmode();
  }
  EnsureDescription(printer);
  manager_.SetPrinterHandle(printer);
  // The stored default lies in the handler's buffer of the largest default part.
  SetupModel(storedDefault ? std::span<BYTE>(const_cast<BYTE*>(storedDefault), kPrivatePartMaxDefaultSize)
                           : std::span<BYTE>());
  // Reading and saving the same kind writes the settings, as the model holds them, back to the
  // printer. The steps below work on this loaded model.
  manager_.LoadSettings(printer, 7, false, false);
  manager_.SaveSettings(printer, 7);
  if (!pscript_ && BuildDataManager()) {
    // The default font-substitution table, which the renderer reads.
    std::unique_ptr<CFontSubstitute> fonts(CreateFontSubstitute(&dataMgr_, printer));
    fonts->ResetDefaults();
  }
  CDriverCustomizeInfo customize(&manager_, printer);
  customize.WriteCustomizedDriverFlag();
  // Customisation is applied to the stored default on the PostScript core, and there only when the
  // printer's description counts as customised.
  if (pscript_ && devmodeHandler_ && customize.IsCustomized()) devmodeHandler_->ApplyCustomization(&manager_);
  std::u16string libraries;
  if (description_ && GetDefaultResourceDll(description_, u"String", libraries) && !libraries.empty())
    SetPrinterDataString(printer, u"", u"ResourseStringdll", LastListEntry(libraries));
  // Comes last because it replaces the loaded settings of kind 7 with those of kind 0.
  RefreshDeviceCaps(printer);
}

HRESULT IOemUI::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return E_NOTIMPL; }

HRESULT IOemUI::QueryColorProfile(HANDLE, POEMUIOBJ, DEVMODEW*, PVOID, ULONG, void*, ULONG*, ULONG*) {
  return E_NOTIMPL;
}

HRESULT IOemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }

HRESULT IOemUI::UpdateExternalFonts(HANDLE, HANDLE, LPWSTR) { return E_NOTIMPL; }

HRESULT IOemUI::QueryJobAttributes(HANDLE printer, DEVMODEW* devmode, DWORD, LPBYTE info) {
  if (!pscript_) return E_NOTIMPL;
  EnsureDescription(printer);
  manager_.SetPrinterHandle(printer);
  manager_.SetPublicDevmode(devmode);
  SetupModel({});
  BuildDataManager();
  // Settings already loaded are used again, so repeated queries on one object do not read the
  // printer each time.
  if (!dataMgr_.IsSettingsLoaded()) dataMgr_.LoadSettings(printer, 4, true, false);
  std::string collate;
  // Failing to read Collate gives E_NOTIMPL, while failing to read a disk setting below gives S_OK
  // with the attributes unchanged.
  if (dataMgr_.GetValue("Collate", collate) != S_OK) return E_NOTIMPL;
  if (collate == "Off") return S_OK;
  std::string hardDisk;
  std::string ramDisk;
  if (dataMgr_.GetValue("HardDisk", hardDisk) != S_OK || dataMgr_.GetValue("RamDisk", ramDisk) != S_OK) return S_OK;
  // With Collate on and both HardDisk and RamDisk "False", the driver reports that it makes 1 copy
  // itself. If either is "True", or Collate is "Off", the host's number stands.
  if (hardDisk == "False" && ramDisk == "False" && info)
    reinterpret_cast<ATTRIBUTE_INFO_1*>(info)->dwDrvNumberOfCopies = 1;
  return S_OK;
}

HRESULT IOemUI::HideStandardUI(DWORD) { return S_OK; }

HRESULT IOemUI::DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                              INT* result) {
  // The event is handled only when there is somewhere to put its result; the outcome travels in
  // that value, and the method itself returns S_OK either way.
  if (result)
    *result = HandleDocumentEvent(printer, dc, escape, inSize, in, outSize, out, coreHelper_, pscript_ ? 1 : 3);
  return S_OK;
}

}  // namespace Qvpf
