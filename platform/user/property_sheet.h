// Property sheets: PropertySheetW (modal), CreatePropertySheetPageW and DestroyPropertySheetPage.
// - Records exchanged in memory keep their native layout with pointer-sized fields; dwSize is a
//   version tag, the 32-bit size of the version the driver fills: PROPSHEETPAGEW_V4_SIZE (56) and
//   PROPSHEETHEADERW_V2_SIZE (52). Any other tag is refused (ERROR_INVALID_PARAMETER) and
//   recorded. A record is allocated through its type (new PROPSHEETPAGEW, sizeof(PROPSHEETPAGEW)),
//   never as "56 bytes": on this build that would overrun. Arrays of records (ppsp) are walked by
//   sizeof(PROPSHEETPAGEW), never by dwSize.
// - CreatePropertySheetPageW copies the record; DestroyPropertySheetPage frees a page that no sheet
//   took (FALSE with ERROR_INVALID_HANDLE for anything else). PropertySheetW takes its pages
//   (phpage, or ppsp with PSH_PROPSHEETPAGE; at most MAXPROPPAGES) and frees them all when it ends.
// - The frame: a dialog titled pszCaption (a text or a string id of hInstance) with a
//   "SysTabControl32" (id 0x3020) holding one tab per page, and OK (IDOK), Cancel (IDCANCEL) and,
//   without PSH_NOAPPLYNOW, Apply (ID_APPLY_NOW 0x3021, enabled by PSM_CHANGED). Its font is
//   "MS Shell Dlg" at 8 points; in its dialog units the page area is as large as the largest page
//   template (W x H), the tab control lies at 4,4 (W+8 x H+22), pages at 8,22 and the buttons
//   (50 x 14, 4 apart) right-aligned along the bottom at H+32; the frame is W+16 x H+52.
// - A page's tab shows pszTitle with PSP_USETITLE (a text or a string id of its hInstance), else
//   its template's caption. Its template (pszTemplate of hInstance, or pResource inside a loaded
//   resource with PSP_DLGINDIRECT) is checked when the sheet starts: a page whose template does not
//   load is left out, recorded. The page window is made from the template when the page is first
//   shown, as a child of the frame, with PSP_USEFUSIONCONTEXT's hActCtx active while it is made; it
//   gets WM_INITDIALOG with lParam = the sheet's copy of its record. A page whose window cannot be
//   made is left out then.
// - Notifications go to the pages as WM_NOTIFY with a PSHNOTIFY from the frame; the answer is the
//   page's DWLP_MSGRESULT (set to 0 before each). Changing pages (a click on a tab): PSN_KILLACTIVE
//   to the current page (TRUE keeps it), then PSN_SETACTIVE to the new one. OK: PSN_KILLACTIVE to
//   the current page, then PSN_APPLY (lParam TRUE) to every page made so far, in order;
//   PSNRET_INVALID makes that page current and keeps the sheet open, PSNRET_INVALID_NOCHANGEPAGE
//   keeps it open on the current page; when all answer PSNRET_NOERROR the sheet ends. Apply does
//   the same with lParam FALSE and then gives the current page PSN_SETACTIVE. Cancel:
//   PSN_QUERYCANCEL to the current page (TRUE keeps the sheet), then PSN_RESET to every page made.
// - The answer: 1 when changes were applied (OK, or Apply before Cancel), 0 after Cancel without
//   an apply, -1 when no page can be shown or the sheet could not be made (the last error set), and
//   when the sheet went without OK or Cancel (destroyed by a page, or still open with the script spent).
// - The modal run is a "script.dialog" loop (dialog_script.h) on the current page, with the sheet's
//   own steps: "page:N" (the Nth tab, from 1) or "page:TITLE" clicks that tab; "apply", "ok" and
//   "cancel" press the frame's buttons; "tree:", "ecb:" and "push:" act on an option tree page
//   (com_prop_sheet.h). With the script spent it presses Cancel once; a sheet still open ends with
//   -1. The loop is recorded as "DialogLoop", "DialogStep" and "DialogEnd" like a dialog's.
// - Recorded: "CreatePropertySheetPageW", "PropertySheetW", "PropertySheetPage" (each page the sheet
//   got, also the ones left out) and "DestroyPropertySheetPage", with texts "FIELD=VALUE" (dwSize,
//   dwFlags, title, actctx), "template MODULE:ID" and what was refused or left out.
// - The window procedures of the pages run on the caller's thread; nothing here waits.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/user/property_sheet_handles.h"
#include "platform/user/window_types.h"

using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT, PROPSHEETPAGEW*);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    const void* pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  void* pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  HANDLE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// The version tags: the 32-bit sizes of the record versions (not this build's sizeof).
inline constexpr DWORD PROPSHEETPAGEW_V4_SIZE = 56;
inline constexpr DWORD PROPSHEETHEADERW_V2_SIZE = 52;
inline constexpr UINT MAXPROPPAGES = 100;

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_USEFUSIONCONTEXT = 0x4000;

inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;

inline constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

inline constexpr UINT PSM_CHANGED = WM_USER + 104;

inline constexpr int ID_PSTABCONTROL = 0x3020;
inline constexpr int ID_APPLY_NOW = 0x3021;

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPropSheetPage);
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph);

namespace qv::user {

// The sheet as it is: "sheet "TITLE"" then one block per page in tab order:
//   page N "TITLE" template MODULE:ID [actctx N] [current] [changed] (not made yet | the page's
//   window lines, see window_dump.h, indented by four)
// and for an option tree page its items (com_prop_sheet.h). Empty for a window that is no sheet.
std::string DumpPropertySheet(HWND sheet);
// The dump of the last sheet of this process, taken as it ended.
std::string LastPropertySheetDump();

}  // namespace qv::user
