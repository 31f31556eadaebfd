// The user-interface plug-in's interface as both core drivers call it: IPrintOemUI2 with its 20
// slots in table order (the three IUnknown slots, then GetInfo ... DocumentEvent), and the parameter
// records of the calls the stand-ins make. The records live only in memory for the length of one
// call; none is stored, so they keep the host's pointer width.
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/com/unknown.h"
#include "platform/coredriver/core_ui.h"
#include "platform/coredriver/oem_dm_param.h"
#include "platform/coredriver/oem_getinfo.h"
#include "platform/coredriver/oem_ids.h"


// CommonUIProp modes.
inline constexpr DWORD OEMCUIP_DOCPROP = 1;
inline constexpr DWORD OEMCUIP_PRNPROP = 2;

// PrinterEvent events.
inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
inline constexpr INT PRINTER_EVENT_INITIALIZE = 3;
inline constexpr INT PRINTER_EVENT_DELETE = 4;

struct PROPSHEETUI_INFO;
struct OPTITEM;

// What CommonUIProp receives; the plug-in reads and sets only the item array and its count.
struct OEMCUIPPARAM {
  DWORD cbSize = sizeof(OEMCUIPPARAM);
  POEMUIOBJ poemuiobj = nullptr;
  HANDLE hPrinter = nullptr;
  LPWSTR pPrinterName = nullptr;
  HANDLE hModule = nullptr;
  HANDLE hOEMHeap = nullptr;
  DEVMODEW* pPublicDM = nullptr;
  PVOID pOEMDM = nullptr;
  DWORD dwFlags = 0;
  OPTITEM* pDrvOptItems = nullptr;
  DWORD cDrvOptItems = 0;
  OPTITEM* pOEMOptItems = nullptr;
  DWORD cOEMOptItems = 0;
  PVOID pOEMUserData = nullptr;
  PVOID OEMCUIPCallback = nullptr;
};

// What the document and device property sheets receive as the sheet's lParamInit: the printer, the
// DEVMODE being edited (public and the plug-in's private part) and who may change it.
struct OEMUIPSPARAM {
  DWORD cbSize = sizeof(OEMUIPSPARAM);
  POEMUIOBJ poemuiobj = nullptr;
  HANDLE hPrinter = nullptr;
  LPWSTR pPrinterName = nullptr;
  HANDLE hModule = nullptr;
  HANDLE hOEMHeap = nullptr;
  DEVMODEW* pPublicDM = nullptr;
  PVOID pOEMDM = nullptr;
  PVOID pOEMUserData = nullptr;
  DWORD dwFlags = 0;
  PVOID pOemEntry = nullptr;
};
// OEMUIPSPARAM flags: the device sheet without permission, the document sheet without permission,
// the document sheet of the user's default settings (printing preferences).
inline constexpr DWORD DPS_NOPERMISSION = 0x00000001;
inline constexpr DWORD DM_NOPERMISSION = 0x00000020;
inline constexpr DWORD DM_USER_DEFAULT = 0x00000040;

// UpgradePrinter level 1.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName = nullptr;
  LPWSTR pOldDriverDirectory = nullptr;
};

// QueryJobAttributes records: level 1 is the first seven DWORDs, level 3 adds the colour and
// resolution fields; dwDrvNumberOfCopies is the seventh DWORD at every level.
struct ATTRIBUTE_INFO_1 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
};
struct ATTRIBUTE_INFO_3 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  SHORT dmPrintQuality;
  SHORT dmYResolution;
};
static_assert(offsetof(ATTRIBUTE_INFO_1, dwDrvNumberOfCopies) == 24);
static_assert(offsetof(ATTRIBUTE_INFO_3, dwDrvNumberOfCopies) == 24);
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36);

struct IPrintOemUI2 : IUnknown {
  virtual HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) = 0;           // 3
  virtual HRESULT DevMode(DWORD mode, OEMDMPARAM* param) = 0;                                 // 4
  virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;                               // 5
  virtual HRESULT CommonUIProp(DWORD mode, OEMCUIPPARAM* param) = 0;                          // 6
  virtual HRESULT DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;          // 7
  virtual HRESULT DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;            // 8
  virtual HRESULT DevQueryPrintEx(POEMUIOBJ uiObject, PVOID info, DEVMODEW* publicDevmode,  // 9
                                  PVOID privateDevmode) = 0;
  virtual HRESULT DeviceCapabilities(POEMUIOBJ uiObject, HANDLE printer, LPWSTR deviceName,  // 10
                                     WORD capability, PVOID output, DEVMODEW* publicDevmode, PVOID privateDevmode,
                                     DWORD oldValue, DWORD* result) = 0;
  virtual HRESULT UpgradePrinter(DWORD level, LPBYTE info) = 0;                                        // 11
  virtual HRESULT PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) = 0;         // 12
  virtual HRESULT DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM lParam) = 0;               // 13
  virtual HRESULT QueryColorProfile(HANDLE printer, POEMUIOBJ uiObject, DEVMODEW* publicDevmode,      // 14
                                    PVOID privateDevmode, ULONG queryMode, void* profileData, ULONG* size,
                                    ULONG* flags) = 0;
  virtual HRESULT FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;  // 15
  virtual HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, LPWSTR cartridges) = 0;            // 16
  virtual HRESULT QueryJobAttributes(HANDLE printer, DEVMODEW* devmode, DWORD level, LPBYTE info) = 0;  // 17
  virtual HRESULT HideStandardUI(DWORD mode) = 0;                                                      // 18
  virtual HRESULT DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, PVOID in,           // 19
                                ULONG outSize, PVOID out, INT* result) = 0;

 protected:
  ~IPrintOemUI2() = default;
};
