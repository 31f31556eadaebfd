// A dialog's items found by id, and the default push button's messages: what code working on an open
// dialog needs without making one (dialog.h makes and runs dialogs).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// Items: the direct child with that id (ERROR_CONTROL_ID_NOT_FOUND when none).
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks nIDCheckButton and unchecks the other buttons with ids from nIDFirstButton to nIDLastButton.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
// Dialog units to pixels by the dialog's base units.
BOOL MapDialogRect(HWND hDlg, RECT* lpRect);
// The next (bPrevious: the previous) visible, enabled WS_TABSTOP item after hCtl in the order the
// items were made, round the end; from the start (the end) when hCtl is null or not an item of the
// dialog. hCtl itself when it is the only one; null when there is none (ERROR_INVALID_WINDOW_HANDLE
// for a dialog that is no window).
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
