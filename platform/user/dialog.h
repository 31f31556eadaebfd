// Dialogs made from RT_DIALOG templates (DLGTEMPLATE and DLGTEMPLATEEX), class "#32770".
// - The dialog's font comes from the template (DS_SETFONT: its point size at the machine's
//   LOGPIXELSY, weight, italics, charset and face; a point size of 0x7FFF is the message-box font,
//   "Segoe UI" at 9 points), else SYSTEM_FONT; dialog units become pixels by
//   the base units of that font in the GDI text model (MapDialogRect). The dialog and every item
//   get WM_SETFONT; a template font is deleted with the dialog.
// - Item classes by ordinal (0x80 Button, 0x81 Edit, 0x82 Static, 0x83 ListBox, 0x85 ComboBox) or by
//   name. A template that is
//   truncated or malformed, or names a class this stand-in does not have, creates nothing:
//   CreateDialog* answers null and DialogBox* -1, with ERROR_BAD_FORMAT or
//   ERROR_CANNOT_FIND_WND_CLASS.
// - WM_INITDIALOG carries the first enabled, visible WS_TABSTOP item and the init parameter; a TRUE
//   answer gives that item the focus.
// - DefDlgProcW runs the dialog procedure. Its non-zero answer makes the message's result
//   DWLP_MSGRESULT (WM_NOTIFY and the rest) or the answer itself (WM_INITDIALOG, WM_CTLCOLOR*,
//   WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON). Unhandled WM_CLOSE posts
//   WM_COMMAND IDCANCEL (BN_CLICKED, with the Cancel button's handle) unless that button is disabled.
// - The default push button: DM_GETDEFID answers MAKELONG(id, DC_HASDEFID) for the id DM_SETDEFID
//   set, else the first BS_DEFPUSHBUTTON item, else IDOK; DM_SETDEFID moves the BS_DEFPUSHBUTTON
//   style to the new button and answers TRUE.
// - DialogBox*: a modal loop that pumps messages, then runs the next step of its script (see
//   dialog_script.h), until EndDialog. With the script spent it presses Cancel once; a dialog still
//   open then ends with -1, recorded. The owner is disabled while the loop runs and gets back the
//   focus it had when the loop ended; an owner that is no window gives 0 with
//   ERROR_INVALID_WINDOW_HANDLE.
// - The Indirect forms take a template that lies inside a loaded resource of hInstance and read it
//   only within that resource. A template anywhere else (built in memory) has no size that could be
//   checked: it is refused with ERROR_INVALID_PARAMETER (null or -1) and nothing is read.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"
#include "platform/user/dialog_items.h"
#include "platform/user/message_box.h"  // IDOK, IDCANCEL
#include "platform/user/window_types.h"

inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CONTROL = 0x400;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | 0x8;

// The fixed heads of a classic template and of its items, at their packed Windows layout; the
// variable-length arrays follow each in the template's bytes.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  SHORT x;
  SHORT y;
  SHORT cx;
  SHORT cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  SHORT x;
  SHORT y;
  SHORT cx;
  SHORT cy;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18);
static_assert(offsetof(DLGTEMPLATE, cdit) == 8);
static_assert(offsetof(DLGTEMPLATE, x) == 10);
static_assert(sizeof(DLGITEMTEMPLATE) == 18);
static_assert(offsetof(DLGITEMTEMPLATE, x) == 8);
static_assert(offsetof(DLGITEMTEMPLATE, id) == 16);
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Ends a dialog with nResult: a modal loop returns it; a modeless dialog stays until destroyed.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

