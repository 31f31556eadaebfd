// ui/core/entry: the user-interface plug-in's entry (qvui.dll), on top of ui/: the DLL entry, the
// class factory, IOemUI and the print-ticket provider.
//
// IOemUI: the object through which the Unidrv or PScript5 core driver drives the user-interface
// plug-in (IPrintOemUI2). One object owns the plug-in's stack for one printer, built lazily in a
// fixed order: the description (from the process's description cache), the model set-up, the
// layout, constraint and resource handlers, the data manager that joins them; the DEVMODE handler
// on first need. DevMode runs under the framework's DEVMODE lock for its whole call; the other
// entry points take no lock.
//
// Answers per slot: GetInfo (signature, version, requested helpers), DevMode (SIZE, DEFAULT,
// CONVERT, MERGE through the DEVMODE handler, CONVERT's input and MERGE's output traced to the
// support log when its mask has kLogUiDevModeConvert / kLogUiDevModeMerge; E_OUTOFMEMORY for those four when no handler can be
// made, S_OK for any other mode), PublishDriverInterface (the core helper once, which fixes the
// process's core-driver kind, then IPrintCoreUI2 once), CommonUIProp (no items of its own),
// PrinterEvent (initialise, with the default font substitution table on Unidrv, E_FAIL when the
// description does not load; and delete),
// QueryJobAttributes (PScript5 only), HideStandardUI (S_OK).
// DeviceCapabilities answers through its capability handler: stored entries first, then an answer
// or a model the process keeps for the same question, then its own model. UpgradePrinter carries the
// settings over once the object's model holds settings, or a question would have set it up but for
// what the process keeps (the object's model is then set up as that question would have).
// The property sheets: the first sheet call (with its OEMUIPSPARAM) sets the model up and makes the
// document or device property-sheet object, which every later sheet call of either kind reaches;
// without a model set up the call answers S_OK and the next one tries again. A failure inside the
// sheet object answers E_FAIL with the info's Result 0. DocumentEvent
// puts the document events' answer into the caller's result word; UpgradePrinter, DevQueryPrintEx, DriverEvent,
// QueryColorProfile, FontInstallerDlgProc and UpdateExternalFonts answer E_NOTIMPL.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/com_unknown.h"
#include "platform/coredriver/oem_ui.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/docevents/doc_event.h"

class CDevmodeHandler;
class CDeviceDescription_PlugIn;
class CResourceHandler;

namespace Qvpf {

class CLayoutHandler;
class CDevCaps_Handler;
class CPropSheet;
class ICstHandler;


class IOemUI : public CComUnknown<IPrintOemUI2, IID_IPrintOemUI, IID_IPrintOemUI2> {
 public:
  IOemUI();
  IOemUI(const IOemUI&) = delete;
  IOemUI& operator=(const IOemUI&) = delete;

  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override;
  HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override;
  HRESULT PublishDriverInterface(IUnknown* driver) override;
  HRESULT CommonUIProp(DWORD mode, OEMCUIPPARAM* param) override;
  HRESULT DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override;
  HRESULT DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override;
  HRESULT DevQueryPrintEx(POEMUIOBJ uiObject, PVOID info, DEVMODEW* publicDevmode, PVOID privateDevmode) override;
  HRESULT DeviceCapabilities(POEMUIOBJ uiObject, HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                             DEVMODEW* publicDevmode, PVOID privateDevmode, DWORD oldValue, DWORD* result) override;
  HRESULT UpgradePrinter(DWORD level, LPBYTE info) override;
  HRESULT PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) override;
  HRESULT DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM lParam) override;
  HRESULT QueryColorProfile(HANDLE printer, POEMUIOBJ uiObject, DEVMODEW* publicDevmode, PVOID privateDevmode,
                            ULONG queryMode, void* profileData, ULONG* size, ULONG* flags) override;
  HRESULT FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, LPWSTR cartridges) override;
  HRESULT QueryJobAttributes(HANDLE printer, DEVMODEW* devmode, DWORD level, LPBYTE info) override;
  HRESULT HideStandardUI(DWORD mode) override;
  HRESULT DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        INT* result) override;

  // For tests: what the object holds.
  IPrintCoreHelper* CoreHelper() const { return coreHelper_; }
  IPrintCoreUI2* CoreUI() const { return coreUI_; }
  bool IsPScript() const { return pscript_ != 0; }
  bool HasDevmodeHandler() const { return devmodeHandler_ != nullptr; }
  bool HasDescription() const { return description_ != nullptr; }
  CDevCaps_Handler* DevCapsHandler() const { return devCaps_.get(); }
  CDeviceModelMgr& ModelMgr() { return manager_; }
  CDataMgr& DataMgr() { return dataMgr_; }
  CPropSheet* PropSheet() const { return sheet_.get(); }

 private:
  virtual ~IOemUI();

  void EnsureDescription(HANDLE printer);
  HRESULT SetupModel(std::span<BYTE> privateDevmode);
  // A part a host hands the plug-in, as a buffer of the size the plug-in asked for; empty for none.
  std::span<BYTE> HostPrivatePart(HANDLE printer, void* part);
  bool BuildDataManager();
  bool EnsureDevmodeHandler(HANDLE printer);
  // The question's set-up of this object's own model, its settings loaded (SetModelUpForQuestion).
  HRESULT PrepareModelForQuery(HANDLE printer, DEVMODEW* publicDevmode, std::span<BYTE> privatePart);
  // The question as the process's kept answers know it; none when the printer's name, the
  // description or a whole DEVMODE cannot be told.
  std::optional<DevCapsQuestion> KeptAnswerQuestion(HANDLE printer, WORD capability, const DEVMODEW* publicDevmode,
                                                    void* privateDevmode);
  // The question answered by a model the process keeps set up for it (made now when none is), which
  // keeps the answers beside it too; nullopt when no such model can be made.
  std::optional<bool> AnswerFromKeptSetUp(const DevCapsQuestion& question, void* output, DWORD oldValue,
                                          DWORD* result);
  // A question that would have set this object's model up was answered without it: while the model
  // holds no settings, its DEVMODE is kept for an upgrade, which sets the model up over it.
  void NoteModelNotSetUp(DevCapsDevmode devmode);
  // PRINTER_EVENT_INITIALIZE on the opened printer; throws what the description's load throws.
  void InitializePrinter(HANDLE printer);
  // Recomputes the printer's stored capability answers (printer initialisation and upgrade).
  void RefreshDeviceCaps(HANDLE printer);
  // The trace of CONVERT (input) and MERGE (output) when the support log asks for it: the line, the
  // public DEVMODE's dumps and the settings of a temporary plug-in model over the private part.
  void TraceDevmode(HANDLE printer, std::span<BYTE> privatePart, const DEVMODEW* publicDevmode, const char* line);
  // The sheet object's Dispatch, no exception let out.
  HRESULT DispatchToSheet(PROPSHEETUI_INFO* info, LPARAM lParam);

  IPrintCoreHelper* coreHelper_ = nullptr;  // IPrintCoreHelperPS or IPrintCoreHelperUni
  IPrintCoreUI2* coreUI_ = nullptr;
  std::unique_ptr<CPropSheet> sheet_;
  CDeviceModelMgr manager_;
  std::unique_ptr<CDevmodeHandler> devmodeHandler_;
  CDeviceDescription_PlugIn* description_ = nullptr;  // the description cache's, not owned
  std::unique_ptr<CLayoutHandler> layout_;
  std::unique_ptr<ICstHandler> cst_;
  std::unique_ptr<CResourceHandler> resources_;
  std::unique_ptr<CDevCaps_Handler> devCaps_;
  // The DEVMODE the last question set the model up over, or would have (NoteModelNotSetUp).
  std::optional<DevCapsDevmode> questionDevmode_;
  CDataMgr dataMgr_;
  BYTE pscript_ = 0;
};

}  // namespace Qvpf
