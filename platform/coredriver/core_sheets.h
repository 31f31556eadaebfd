// The core driver's document and device property sheets, as Unidrv and PScript5 open them for a
// printer whose user-interface plug-in replaces the standard pages.
//
// The core runs CommonPropertySheetUIW with its own sheet-UI function. At INIT it asks the plug-in
// CommonUIProp (the counting call: the plug-in adds no items) and HideStandardUI (S_OK: the core
// adds no page of its own), then adds a sheet-UI function of the plug-in with an OEMUIPSPARAM (the
// printer, its name, the DEVMODE being edited with the plug-in's private part, the UI object;
// flags DM_USER_DEFAULT for printing preferences, DM_NOPERMISSION or DPS_NOPERMISSION without
// permission). That function hands every reason to the plug-in's DocumentPropertySheets or
// DevicePropertySheets; its INIT succeeds when the plug-in answers S_OK.
//
// The frame is owned by a top-level window of the caller and titled as the system titles it:
// "<printer> Printing Defaults" for printing preferences, "<printer> Document Properties" for an
// application's document, "<printer> Properties" for the device sheet.
//
// The document sheet edits the DEVMODE an application gets by default (the user's own, else the
// printer's) merged through the plug-in; the device sheet the core's current one. The edited DEVMODE
// is the core's current DEVMODE while the sheet is open, so the core's helper reads and sets the
// core's own features in it. After OK the core keeps it: as the user's own default
// (level 9) for printing preferences, as the caller's output for an application.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::coredriver {

class CoreDriver;

enum class SheetOrigin { Preferences, Application };

struct SheetRequest {
  bool device = false;
  SheetOrigin origin = SheetOrigin::Preferences;
  bool noPermission = false;
};

struct SheetOutcome {
  LONG answer = -1;                 // CommonPropertySheetUIW: 1 OK, 0 cancelled, -1 nothing shown
  DWORD result = 0;                 // the core function's Result as the sheet closed
  std::u16string title;             // the frame's title
  std::vector<BYTE> devmode;        // the document sheet's DEVMODE as it closed
  bool keptAsUserDefault = false;   // stored as the user's own default DEVMODE
  std::vector<std::string> calls;   // the plug-in calls the core made, one a line
};

// The DEVMODE of information level 8 (the printer's default) or 9 (the user's own); empty when the
// printer has none there or it is not whole.
std::vector<BYTE> StoredDevmodeOfLevel(HANDLE printer, DWORD level);
// The DEVMODE an application gets by default: the user's own (level 9), else the printer's (level
// 8); empty when neither is whole.
std::vector<BYTE> ApplicationDefaultDevmode(HANDLE printer);

// Opens the sheet of the open `printer` (access to change it for the device sheet) with the core's
// loaded user-interface plug-in; the loading is the caller's (CoreDriver::LoadUiPlugin with a user
// interface). An outcome with answer -1 and the reason in `calls` when there is no plug-in.
SheetOutcome RunPropertySheet(CoreDriver& core, HANDLE printer, const std::u16string& printerName,
                              const SheetRequest& request);

}  // namespace qv::coredriver
