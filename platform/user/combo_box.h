// The "ComboBox" class: drop-down (CBS_DROPDOWN, with an "Edit" field, id 1001) and drop-down list
// (CBS_DROPDOWNLIST) boxes over a list of texts with item data, and the notifications Windows sends.
// - The box's height is its selection field plus 6 pixels; the field is the item height plus 2
//   until CB_SETITEMHEIGHT -1 sets it, the item height the font's line in the text model until
//   CB_SETITEMHEIGHT sets it (1 to 255). The height given at creation is the box with its list.
// - The list is a window of its own ("ComboLBox", a hidden child of the box, COMBOBOXINFO hwndList)
//   that shows every item while dropped: item i lies from i x item height to (i + 1) x item height.
// - A press on the box takes the focus and drops the list (CBN_DROPDOWN); a press on a dropped box
//   closes it (CBN_SELENDCANCEL, CBN_CLOSEUP). A release on an item of the dropped list picks it:
//   CBN_SELCHANGE, CBN_SELENDOK, the list closes, CBN_CLOSEUP. Losing the focus closes a dropped
//   list with CBN_SELENDCANCEL and CBN_CLOSEUP, and so does WM_CANCELMODE. CB_SHOWDROPDOWN drops
//   (CBN_DROPDOWN) and closes (CBN_CLOSEUP) the list. CBN_SETFOCUS is sent when the focus comes to the box or its parts from
//   outside them, CBN_KILLFOCUS when it leaves them (not when it moves between the box and its edit
//   field); a drop-down box passes its focus to its edit field, whose changes send CBN_EDITUPDATE
//   then CBN_EDITCHANGE (not when a selection sets its text). Messages that set the selection send
//   nothing. The list window answers LB_GETCOUNT, LB_GETCURSEL, LB_GETTEXT(LEN), LB_GETITEMDATA,
//   LB_GETITEMHEIGHT and LB_FINDSTRING(EXACT) from the box's items.
// - WM_GETTEXT answers the edit field's text, or the selected item's on a drop-down list box.
//   WM_SETTEXT sets the edit field's text; a drop-down list box answers CB_ERR and changes nothing.
// - Bad indexes answer CB_ERR and change nothing, except CB_SETCURSEL, which clears the selection
//   as Windows does. An index is (WPARAM)-1 or 0xFFFFFFFF where -1 means something, else at most
//   INT_MAX; anything larger answers CB_ERR. CB_FINDSTRING finds a prefix and CB_FINDSTRINGEXACT a
//   whole text, in any case, after the given index and round to the start. CB_LIMITTEXT,
//   CB_SETEDITSEL and CB_GETEDITSEL answer CB_ERR on a box without an edit field.
// - Owner-drawn boxes without CBS_HASSTRINGS hold item data only, as Windows does: CB_ADDSTRING's
//   argument is the item data, CB_FINDSTRING(EXACT) and CB_SELECTSTRING find the item whose data
//   equals lParam (no WM_COMPAREITEM is sent, CBS_SORT or not), CB_GETLBTEXT copies the item data
//   (sizeof(LONG_PTR) bytes) and it and CB_GETLBTEXTLEN answer 4. A CBS_OWNERDRAWFIXED box asks its
//   owner once, as it is made, for its item height (WM_MEASUREITEM, itemID 0); a
//   CBS_OWNERDRAWVARIABLE box asks for each item added (itemID its index, with its item data).
// - Painting (WM_PAINT): a sunken box, the drop-down button with its arrow, and in a drop-down list
//   box the selected item's text (highlighted while the box has the focus). The dropped list paints
//   as it drops: WM_CTLCOLORLISTBOX (the box as the control) and its brush, then the items as a list
//   box paints them; an owner-drawn box has each item drawn instead (WM_DRAWITEM, ODA_DRAWENTIRE,
//   the selected one ODS_SELECTED; hwndItem the box, hDC the list's paint DC, rcItem the item's row
//   in the list). An owner-drawn box's selection field is drawn by its owner (ODS_COMBOBOXEDIT,
//   itemID the selection or -1) when the box paints and when a pick changes the selection.
// - A CBS_OWNERDRAWVARIABLE box keeps each item's height as its owner answered WM_MEASUREITEM (1 to
//   255), CB_SETITEMHEIGHT(index) sets it and CB_GETITEMHEIGHT(index) answers it; the dropped list
//   lays its items out by these heights, and its window answers LB_GETITEMRECT.
// - CB_GETDROPPEDWIDTH answers the larger of CB_SETDROPPEDWIDTH's width and the box's width.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;

inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
inline constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
inline constexpr UINT CB_GETCOMBOBOXINFO = 0x0164;
inline constexpr UINT CB_SETMINVISIBLE = 0x1701;
inline constexpr UINT CB_GETMINVISIBLE = 0x1702;

inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;

inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_EDITUPDATE = 6;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

inline constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;

struct COMBOBOXINFO {
  DWORD cbSize;
  RECT rcItem;    // the selection field, in the box's client coordinates
  RECT rcButton;  // the drop-down button
  DWORD stateButton;
  HWND hwndCombo;
  HWND hwndItem;  // the edit field, or the box itself for a drop-down list box
  HWND hwndList;
};
using PCOMBOBOXINFO = COMBOBOXINFO*;

// Sends CB_GETCOMBOBOXINFO: FALSE with ERROR_INVALID_PARAMETER unless cbSize is
// sizeof(COMBOBOXINFO); FALSE for a window that is not a combo box (ERROR_INVALID_WINDOW_HANDLE when
// it is no window of this process).
BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi);
