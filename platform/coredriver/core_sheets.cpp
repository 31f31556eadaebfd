/*
 * Runs a printer's property sheet with the pages of the loaded plug-in and reports what happened.
 * RunPropertySheet prepares the DEVMODE and an OpenSheet record, publishes the record through the
 * thread-local `t_sheet` and starts the common property sheet with CoreSheetUI, which at INIT adds
 * PluginSheetUI; that one passes every reason on to the plug-in. Both callbacks find their state
 * only through `t_sheet`, so it has to be set before the sheet opens and stay set until it has
 * closed. The plug-in edits the core's current DEVMODE in place, and its parameters point into
 * that buffer, so any replacement of the buffer has to happen first.
 */
#include "platform/coredriver/core_sheets.h"

#include <cstdio>
#include <span>

#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/spooler/printers.h"
#include "platform/user/com_prop_sheet.h"
#include "platform/user/window.h"

namespace qv::coredriver {

namespace {

// One open sheet: what the core's functions need. Sheets are modal, one per thread at a time.
struct OpenSheet {
  // Borrowed from the plug-in host; no reference is taken for the sheet.
  IPrintOemUI2* plugin = nullptr;
  bool device = false;
  OEMUIPSPARAM params{};
  // Kept here because the header answered to the system only points to the text, which has to live
  // as long as the sheet.
  std::u16string title;
  std::vector<std::string>* calls = nullptr;
};
// Null while no sheet is open on the thread; both callbacks then answer -1.
thread_local OpenSheet* t_sheet = nullptr;

const char* ReasonName(WORD reason) {
  switch (reason) {
    case PROPSHEETUI_REASON_INIT: return "INIT";
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return "GET_INFO_HEADER";
    case PROPSHEETUI_REASON_DESTROY: return "DESTROY";
    case PROPSHEETUI_REASON_SET_RESULT: return "SET_RESULT";
    default: return "?";
  }
}

// The plug-in's sheet-UI function, as the core adds it.
LONG PluginSheetUI(PROPSHEETUI_INFO* info, LPARAM lParam) {
  OpenSheet* sheet = t_sheet;
  if (!sheet || !info) return -1;
  const HRESULT hr = sheet->device ? sheet->plugin->DevicePropertySheets(info, lParam)
                                   : sheet->plugin->DocumentPropertySheets(info, lParam);
  // Recorded after the call, so the line shows the Result the plug-in left, before the INIT branch
  // puts its own value there.
  sheet->calls->push_back(std::string(sheet->device ? "DevicePropertySheets " : "DocumentPropertySheets ") +
                          ReasonName(info->Reason) + " " + HresultText(hr) + " Result=" +
                          std::to_string(static_cast<LONG_PTR>(info->Result)));
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    // At INIT the HRESULT decides, not the plug-in's Result: 1 for success, -1 for failure. For
    // the other reasons the plug-in's Result is passed back as it is.
    const LONG answer = SUCCEEDED(hr) ? 1 : -1;
    info->Result = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(answer));
    return answer;
  }
  return static_cast<LONG>(static_cast<LONG_PTR>(info->Result));
}

// The core's own sheet-UI function.
LONG CoreSheetUI(PROPSHEETUI_INFO* info, LPARAM lParam) {
  OpenSheet* sheet = t_sheet;
  if (!sheet || !info) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      OEMCUIPPARAM common{};
      common.poemuiobj = sheet->params.poemuiobj;
      common.hPrinter = sheet->params.hPrinter;
      common.pPrinterName = sheet->params.pPrinterName;
      common.pPublicDM = sheet->params.pPublicDM;
      common.pOEMDM = sheet->params.pOEMDM;
      const DWORD mode = sheet->device ? OEMCUIP_PRNPROP : OEMCUIP_DOCPROP;
      // The structure starts zeroed, so the plug-in sees no item array and can only report its
      // count. This answer and that of HideStandardUI are recorded but don't change what is added
      // next.
      const HRESULT counted = sheet->plugin->CommonUIProp(mode, &common);
      sheet->calls->push_back("CommonUIProp " + std::to_string(mode) + " " + HresultText(counted) +
                              " count=" + std::to_string(common.cOEMOptItems));
      const HRESULT hidden = sheet->plugin->HideStandardUI(mode);
      sheet->calls->push_back("HideStandardUI " + std::to_string(mode) + " " + HresultText(hidden));
      // The plug-in's function gets the address of the parameters, not a copy. They live in
      // RunPropertySheet's frame, which outlasts the sheet.
      const LONG_PTR added = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                                   reinterpret_cast<LPARAM>(&PluginSheetUI),
                                                   reinterpret_cast<LPARAM>(&sheet->params));
      char flags[16];
      std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(sheet->params.dwFlags));
      sheet->calls->push_back(std::string("plug-in sheet ") + (added ? "added" : "refused") + " flags=" + flags);
      info->Result = 1;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam))
        header->pTitle = const_cast<LPWSTR>(sheet->title.c_str());
      return 1;
    default: return 1;
  }
}

}  // namespace

std::vector<BYTE> StoredDevmodeOfLevel(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // The first call passes no buffer and only asks for the size. Its return value is ignored
  // because `needed` tells enough.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  // Less than the one-pointer structure can't hold an answer, so the pointer is read below only
  // from a buffer large enough for it.
  if (needed < sizeof(PRINTER_INFO_9W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  // Levels 8 and 9 are one pointer to the DEVMODE packed behind it.
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(buffer.data())->pDevMode;
  if (!devmode) return {};
  const auto* start = reinterpret_cast<const BYTE*>(devmode);
  // The bytes from the DEVMODE to the end of the buffer. They bound the view, so a DEVMODE can't
  // claim more than was delivered.
  const std::size_t available = static_cast<std::size_t>(buffer.data() + buffer.size() - start);
  qv::DevmodeView view(std::span<const BYTE>(start, available));
  if (!view.IsValid()) return {};
  // A copy, since the buffer ends with this function; bytes behind the DEVMODE's total size are
  // dropped.
  return std::vector<BYTE>(start, start + view.TotalSize());
}

std::vector<BYTE> ApplicationDefaultDevmode(HANDLE printer) {
  std::vector<BYTE> own = StoredDevmodeOfLevel(printer, 9);
  return own.empty() ? StoredDevmodeOfLevel(printer, 8) : own;
}

SheetOutcome RunPropertySheet(CoreDriver& core, HANDLE printer, const std::u16string& printerName,
                              const SheetRequest& request) {
  SheetOutcome outcome;
  UiPluginHost* host = core.UiPlugin();
  if (!host || !host->Object()) {
    outcome.calls.push_back("no UI plug-in");
    return outcome;
  }
  // Must run before the reference to the current DEVMODE is taken, because it replaces that
  // DEVMODE. Without a stored DEVMODE, or when the merge fails, the sheet starts from the core's
  // current one.
  if (!request.device) {
    const std::vector<BYTE> stored = ApplicationDefaultDevmode(printer);
    if (!stored.empty())
      if (auto merged = core.MergeDevmode(stored)) core.SetCurrentDevmode(std::move(*merged));
  }
  // The sheet edits the core's current DEVMODE itself, so that the core's helper answers and sets
  // the core's own features in the DEVMODE the plug-in's pages show. Nothing replaces that buffer
  // while the sheet is open, so the pointers into it stay valid.
  std::vector<BYTE>& devmode = core.MutableCurrentDevmode();

  OpenSheet sheet;
  sheet.plugin = host->Object();
  sheet.device = request.device;
  sheet.calls = &outcome.calls;
  // A local copy, as the parameter structure wants a writable string.
  std::u16string name = printerName;
  sheet.params.hPrinter = printer;
  sheet.params.pPrinterName = name.data();
  sheet.params.hModule = host->Module();
  sheet.params.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  sheet.params.pOEMDM = PluginAreaOf(core.Kind(), devmode);
  // The plug-in gets the address of this record as its UI object, so the handle is valid only
  // while the sheet is open.
  sheet.params.poemuiobj = reinterpret_cast<POEMUIOBJ>(&sheet);
  if (request.device) {
    if (request.noPermission) sheet.params.dwFlags |= DPS_NOPERMISSION;
    sheet.title = printerName + u" Properties";
  } else {
    if (request.origin == SheetOrigin::Preferences) sheet.params.dwFlags |= DM_USER_DEFAULT;
    if (request.noPermission) sheet.params.dwFlags |= DM_NOPERMISSION;
    sheet.title = printerName + (request.origin == SheetOrigin::Preferences ? u" Printing Defaults"
                                                                             : u" Document Properties");
  }
  outcome.title = sheet.title;

  // The caller's window: the printers folder, or the application's main window.
  const char16_t* ownerTitle = request.origin == SheetOrigin::Application && !request.device
                                   ? u"Document - Application"
                                   : u"Devices and Printers";
  HWND owner = CreateWindowExW(0, u"Static", ownerTitle, WS_OVERLAPPED, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
  // The outer value is put back afterwards, so a sheet opened from within another one leaves the
  // outer sheet's state in place.
  OpenSheet* previous = t_sheet;
  t_sheet = &sheet;
  outcome.answer = CommonPropertySheetUIW(owner, CoreSheetUI, 0, &outcome.result);
  t_sheet = previous;
  if (owner) DestroyWindow(owner);

  if (!request.device) {
    // Copied whatever the answer was, also after a cancel; the caller has to look at `answer`
    // before using it.
    outcome.devmode = devmode;
    // Only OK in printing preferences writes to the printer. For an application the copy above is
    // the whole result.
    if (outcome.answer == CPSUI_OK && request.origin == SheetOrigin::Preferences) {
      PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
      outcome.keptAsUserDefault = SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
    }
  }
  return outcome;
}

}  // namespace qv::coredriver
