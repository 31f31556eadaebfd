// The "ListBox" class: a list of texts with item data, single or multiple selection (LBS_MULTIPLESEL
// or LBS_EXTENDEDSEL), and the notifications Windows sends to the parent.
// - Every item shows (nothing scrolls): the items lie one under the other from the top, each as
//   high as the item height: the height of the list's font in the text model (WM_SETFONT sets it
//   anew) until LB_SETITEMHEIGHT sets it (1 to 255). An LBS_OWNERDRAWVARIABLE list gives each item
//   its own height instead: what its owner answered to WM_MEASUREITEM (1 to 255, else the item
//   height), or LB_SETITEMHEIGHT(index); LB_GETITEMHEIGHT(index) answers it. LB_GETITEMRECT gives
//   an item's row (LB_ERR for a bad index); clicks, owner drawing and painting follow these rows.
// - A click (WM_LBUTTONDOWN) on an item selects it (single selection), toggles it (LBS_MULTIPLESEL)
//   or selects it alone (LBS_EXTENDEDSEL; no keys are held) and makes it the caret; with LBS_NOTIFY a change sends
//   LBN_SELCHANGE and a double click (WM_LBUTTONDBLCLK) on an item LBN_DBLCLK. LBS_NOTIFY lists also send LBN_SETFOCUS
//   and LBN_KILLFOCUS. Messages that set the selection send nothing.
// - Bad indexes answer LB_ERR and change nothing, except LB_SETCURSEL, which clears the selection
//   as Windows does. An index is (WPARAM)-1 or 0xFFFFFFFF where -1 means something, else at most
//   INT_MAX; anything larger answers LB_ERR. Selection messages of the other kind answer LB_ERR
//   (LB_SETCURSEL and LB_SELECTSTRING on a multiple-selection list, LB_SETSEL/LB_GETSELCOUNT/
//   LB_GETSELITEMS on a single-selection one).
// - LB_GETCURSEL on a multiple-selection list answers the caret item, or 0 while nothing is
//   selected; LB_GETCARETINDEX answers the caret (a single-selection list's selection), 0 when
//   there is none. LB_SETCARETINDEX on a single-selection list sets the caret only while nothing is
//   selected, else answers LB_ERR.
// - LB_FINDSTRING finds a prefix and LB_FINDSTRINGEXACT a whole text, in any case, starting after
//   the given index and going round to the start. LBS_SORT keeps LB_ADDSTRING's items in order.
// - Owner-drawn lists without LBS_HASSTRINGS hold item data only: LB_ADDSTRING's argument is the
//   item data, LB_FINDSTRING(EXACT) and LB_SELECTSTRING find the item whose data equals lParam (no
//   WM_COMPAREITEM is sent), LB_GETTEXT copies the item data (sizeof(LONG_PTR) bytes) and it and
//   LB_GETTEXTLEN answer 4. An LBS_OWNERDRAWFIXED list asks its owner once, as it is made, for its
//   item height (WM_MEASUREITEM, itemID 0); an LBS_OWNERDRAWVARIABLE list asks for each item added
//   (itemID its index, with its item data).
// - Painting (WM_PAINT) asks the parent WM_CTLCOLORLISTBOX, fills the list with the brush answered
//   and draws the items' texts, selected ones in the highlight colours; an owner-drawn list has its
//   items drawn instead (WM_DRAWITEM, ODA_DRAWENTIRE, ODS_SELECTED for selected ones, the paint DC,
//   rcItem the item's row). A click that changes the selection of an owner-drawn list has the items whose
//   selection changed drawn again (ODA_SELECT).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr UINT LB_GETLISTBOXINFO = 0x01B2;

// The items per column: as every item lies in the one column, the item count.
DWORD GetListBoxInfo(HWND hwnd);

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;

inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;
