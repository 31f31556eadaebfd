// The common property-sheet UI: CommonPropertySheetUIW runs a caller's sheet-UI function, which adds
// pages through pfnComPropSheet; the pages are then shown as one modal property sheet
// (property_sheet.h). It is how a core driver hosts a plug-in's pages and option trees.
// - Records keep their native layout with pointer-sized fields; their size fields are version tags,
//   the 32-bit sizes: COMPROPSHEETUI 64, OPTITEM 52, OPTTYPE 32, OPTPARAM 24, EXTCHKBOX 36,
//   EXTPUSH 32, DLGPAGE 20 (the *_TAG constants). A record is allocated through its type (new
//   OPTITEM[n], sizeof(OPTITEM)), never as "52 bytes": on this build that would overrun. Arrays of
//   items and parameters are walked by the native stride (pOptItem[i]), never by cbSize.
// - The sheet-UI function (PFNPROPSHEETUI) gets a PROPSHEETUI_INFO with Version 0x0100, its own
//   hComPropSheet and pfnComPropSheet, and answers in Result: INIT (lParamInit; an answer of 0 or
//   less ends everything with CPSUI_CANCEL after DESTROY), then for the top function
//   GET_INFO_HEADER (lParam a PROPSHEETUI_INFO_HEADER; its pTitle, a text or a string id of hInst,
//   becomes the sheet's title; PSUIHDRF_NOAPPLYNOW hides Apply), SET_RESULT (lParam a
//   SETRESULT_INFO) and, after the sheet closed, DESTROY to every function (the last added first;
//   lParam 1 when changes were applied).
// - pfnComPropSheet(hComPropSheet, Function, lParam1, lParam2):
//     CPSFUNC_ADD_PROPSHEETPAGEW (1): lParam1 a PROPSHEETPAGEW (dwSize 56); a page handle, 0 refused.
//     CPSFUNC_ADD_PCOMPROPSHEETUIW (3): lParam1 a COMPROPSHEETUI whose one DLGPAGE has DlgTemplateID
//       DP_STD_TREEVIEWPAGE: the standard option tree page; lParam2, when not null, a DWORD that
//       gets the count of pages added (1). A page handle; 0 when refused (any wrong size tag, no
//       items, a Level that jumps by more than one or does not start at 0, a null parameter array
//       with a non-zero count, a type this page does not show, any other DLGPAGE).
//     CPSFUNC_ADD_PFNPROPSHEETUIW (5): lParam1 another sheet-UI function, lParam2 its lParamInit:
//       it is run (INIT) inside the caller's and its pages join the sheet; its handle, or 0 when its
//       INIT failed (its pages are then dropped and it gets DESTROY).
//     CPSFUNC_SET_RESULT (9): lParam1 a page handle, lParam2 the result: the function that added
//       that page gets SET_RESULT with hSetResult = that page handle and Result = lParam2; the
//       answer is that function's Result, -1 for a page handle that is not one.
//   Any other function, or a handle that is not a function's, answers 0 (-1 for SET_RESULT).
//   Pages are shown in the order they were added.
// - The option tree page: a page window with one "SysTreeView32" child (id 0x3E8) filling it, under
//   a root item titled pOptItemName (when not null); the OPTITEMs below it as a tree by Level. An
//   item with OPTIF_HIDE is left out with its children. Each item shows "NAME: SELECTION":
//   TVOT_COMBOBOX the pData of parameter Sel (no selection when Sel lies outside 0..Count-1 or the
//   parameter is hidden), TVOT_UDARROW the number Sel within the range of the second parameter
//   (IconID to lParam) and the first parameter's pData as its unit, TVOT_PUSHBUTTON only its name.
//   Texts that are string ids (MAKEINTRESOURCE) come from hInstCaller, or from the common sheet's
//   own table for its ids (CommonSheetIdName).
// - The callback pfnCallBack gets a CPSUICBPARAM (Reason, hDlg = the page, pOptItem, cOptItem,
//   pCurItem, OldSel, UserData): SETACTIVE when the page is shown, APPLYNOW on PSN_APPLY (the answer
//   NO_APPLY_EXIT keeps the sheet open: PSNRET_INVALID_NOCHANGEPAGE), and for items with
//   OPTIF_CALLBACK: OPTITEM_SETFOCUS when an item becomes the tree's selection, SEL_CHANGED after a
//   choice (Sel already changed, OldSel the one before, OPTIF_CHANGEONCE set), ECB_CHANGED after a toggle of the
//   extension check box (OPTIF_ECB_CHECKED already changed), EXTPUSH for an extension push button.
//   A TVOT_PUSHBUTTON of style PUSHBUTTON_TYPE_CALLBACK calls its parameter's pData (else
//   pfnCallBack) with PUSHBUTTON. The answer CPSUICB_ACTION_OPTIF_CHANGED (or REINIT_ITEMS) shows
//   the items flagged OPTIF_CHANGED again and clears their flag. Items with OPTIF_DISABLED, hidden
//   or disabled parameters, extensions with OPTIF_EXT_HIDE or OPTIF_EXT_DISABLED, and every item
//   of a COMPROPSHEETUI without CPSUIF_UPDATE_PERMISSION refuse changes without any callback.
//   A callback that ends the sheet (destroys it) stops the step; nothing of the page is used after.
// - Recorded (recorder.h): "CommonPropertySheetUIW", "PFNPROPSHEETUI" (each reason and answer),
//   "ComPropSheet" (each function with what it carried: size tags, flags, template, title,
//   activation context, the COMPROPSHEETUI fields and one text per OPTITEM with level, type, options,
//   selection and flags; the SET_RESULT page and result; what was refused) and "CPSUICallback".
#pragma once

#include <optional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/user/property_sheet.h"
#include "platform/user/window_types.h"

struct PROPSHEETUI_INFO;
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};

struct OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};

struct OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  OPTPARAM* pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};

struct EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
};

struct EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    void* pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
};

struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG Sel;
    LPWSTR pSel;
  };
  union {
    EXTCHKBOX* pExtChkBox;
    EXTPUSH* pExtPush;
  };
  OPTTYPE* pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  void* pOIExt;
  ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;

struct CPSUICBPARAM;
using _CPSUICALLBACK = LONG (*)(CPSUICBPARAM* pCPSUICBParam);

struct CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;
  HWND hDlg;
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  union {
    LONG OldSel;
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;
  ULONG_PTR Result;
};

struct DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
};

struct COMPROPSHEETUI {
  WORD cbSize;
  WORD Flags;
  HINSTANCE hInstCaller;
  LPWSTR pCallerName;
  ULONG_PTR UserData;
  LPWSTR pHelpFile;
  _CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;
  DLGPAGE* pDlgPage;
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;
  LPWSTR pOptItemName;
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
};

// The size tags (32-bit sizes of the records), checked in every record handed over.
inline constexpr WORD COMPROPSHEETUI_TAG = 64;
inline constexpr WORD OPTITEM_TAG = 52;
inline constexpr WORD OPTTYPE_TAG = 32;
inline constexpr WORD OPTPARAM_TAG = 24;
inline constexpr WORD EXTCHKBOX_TAG = 36;
inline constexpr WORD EXTPUSH_TAG = 32;
inline constexpr WORD DLGPAGE_TAG = 20;

inline constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;
inline constexpr WORD PSUIINFO_UNICODE = 0x0001;
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;

inline constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
inline constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIW = 3;
inline constexpr UINT CPSFUNC_ADD_PFNPROPSHEETUIW = 5;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;

inline constexpr LONG CPSUI_CANCEL = 0;
inline constexpr LONG CPSUI_OK = 1;
inline constexpr LONG ERR_CPSUI_GETLASTERROR = -1;

inline constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;
inline constexpr WORD CPSUIF_ABOUT_CALLBACK = 0x0004;
inline constexpr WORD DP_STD_TREEVIEWPAGE = 0xFFFF;

inline constexpr DWORD OPTIF_COLLAPSE = 0x00000001;
inline constexpr DWORD OPTIF_HIDE = 0x00000002;
inline constexpr DWORD OPTIF_CALLBACK = 0x00000004;
inline constexpr DWORD OPTIF_CHANGED = 0x00000008;
inline constexpr DWORD OPTIF_CHANGEONCE = 0x00000010;
inline constexpr DWORD OPTIF_DISABLED = 0x00000020;
inline constexpr DWORD OPTIF_ECB_CHECKED = 0x00000040;
inline constexpr DWORD OPTIF_EXT_HIDE = 0x00000080;
inline constexpr DWORD OPTIF_EXT_DISABLED = 0x00000100;
inline constexpr DWORD OPTIF_EXT_IS_EXTPUSH = 0x00000400;

inline constexpr BYTE TVOT_UDARROW = 2;
inline constexpr BYTE TVOT_COMBOBOX = 6;
inline constexpr BYTE TVOT_PUSHBUTTON = 8;

inline constexpr BYTE OPTPF_HIDE = 0x01;
inline constexpr BYTE OPTPF_DISABLED = 0x02;
inline constexpr BYTE OPTPF_ICONID_AS_HICON = 0x04;
inline constexpr BYTE PUSHBUTTON_TYPE_CALLBACK = 1;

inline constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
inline constexpr WORD CPSUICB_REASON_PUSHBUTTON = 1;
inline constexpr WORD CPSUICB_REASON_ECB_CHANGED = 2;
inline constexpr WORD CPSUICB_REASON_EXTPUSH = 5;
inline constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
inline constexpr WORD CPSUICB_REASON_OPTITEM_SETFOCUS = 7;
inline constexpr WORD CPSUICB_REASON_SETACTIVE = 10;

inline constexpr LONG CPSUICB_ACTION_NONE = 0;
inline constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
inline constexpr LONG CPSUICB_ACTION_REINIT_ITEMS = 2;
inline constexpr LONG CPSUICB_ACTION_NO_APPLY_EXIT = 3;
inline constexpr LONG CPSUICB_ACTION_ITEMS_APPLIED = 4;

// Runs the sheet-UI function and shows the pages it added; CPSUI_OK when changes were applied,
// CPSUI_CANCEL when cancelled or its INIT failed, ERR_CPSUI_GETLASTERROR when no page could be shown.
// *pResult (when given) gets the top function's Result as the sheet closed.
LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, DWORD* pResult);

namespace qv::user {

// The common sheet's own ids that drivers pass as icons and texts (64002, 64062, 64072, 64077 and
// 64710): what dumps call them, or nullopt for any other id.
std::optional<std::string> CommonSheetIdName(ULONG_PTR id);
// The text of one of those ids that is a text (64710), else nullopt.
std::optional<std::u16string> CommonSheetText(ULONG_PTR id);

}  // namespace qv::user
