// The "SysListView32" class in report view: columns, items with sub-items, one selection, and the
// notifications Windows sends to the parent (WM_NOTIFY).
// - Columns: LVM_INSERTCOLUMNW / SETCOLUMNW / GETCOLUMNW / DELETECOLUMN (LVCF_FMT, WIDTH, TEXT,
//   SUBITEM), LVM_GET/SETCOLUMNWIDTH (LVSCW_AUTOSIZE: the widest text whole; LVSCW_AUTOSIZE_USEHEADER:
//   the title too, and the last column fills the rest of the view). Items: LVM_INSERTITEMW (at
//   iItem, the end when beyond it),
//   LVM_SETITEMW / GETITEMW (LVIF_TEXT, STATE within stateMask, PARAM, IMAGE; iSubItem names the
//   column of a text), LVM_SETITEMTEXTW / GETITEMTEXTW, LVM_DELETEITEM, DELETEALLITEMS,
//   GETITEMCOUNT. A text read is bounded by cchTextMax and always terminated (nothing is written
//   for cchTextMax 0); GETITEMTEXTW answers the length copied. LPSTR_TEXTCALLBACKW is refused.
// - States: LVIS_SELECTED (one item at most: LVS_SINGLESEL is what this view does), LVIS_FOCUSED
//   (one item at most) and the state image (LVIS_STATEIMAGEMASK: 1 unchecked, 2 checked, given to
//   every item while LVS_EX_CHECKBOXES is on). LVM_SETITEMSTATE with item -1 sets every item.
//   LVM_GETNEXTITEM(start, LVNI_SELECTED / LVNI_FOCUSED / LVNI_ALL) searches after start (-1: from
//   the first). LVM_GETSELECTEDCOUNT. Bad indexes answer FALSE / -1 and change nothing.
// - Every state change, from a message or a click, asks LVN_ITEMCHANGING first (a non-zero answer
//   keeps the item as it was) and tells LVN_ITEMCHANGED after, with uOldState, uNewState and
//   uChanged LVIF_STATE; selecting an item first clears the other item's selection the same way.
// - Geometry: a header as high as a row, then row i from header + i x row height, the row height
//   being the font's line in the text model plus 4. Column c runs from the sum of the widths before
//   it. A view with WS_BORDER or WS_EX_CLIENTEDGE lays all this out 2 pixels right and down, inside
//   its sunken edge. With LVS_EX_CHECKBOXES the first 16 pixels of a row are its check box, then 16 for the small
//   image when an LVSIL_SMALL list is set. LVM_GETITEMRECT (LVIR_BOUNDS, ICON, LABEL,
//   SELECTBOUNDS), LVM_HITTEST / SUBITEMHITTEST (LVHT_ONITEMSTATEICON, ONITEMICON, ONITEMLABEL,
//   NOWHERE).
// - Input: a press of the left button on a row selects and focuses it (on its check box it toggles
//   the check instead), then NM_CLICK (NMITEMACTIVATE); a double click NM_DBLCLK; on the header
//   LVN_COLUMNCLICK. WM_KEYDOWN sends LVN_KEYDOWN; the up and down arrows then move the selection.
// - LVM_SET/GETEXTENDEDLISTVIEWSTYLE (wParam the mask, 0 meaning all), LVM_SET/GETIMAGELIST. The
//   view destroys the image lists it holds when it is destroyed, unless it has LVS_SHAREIMAGELISTS;
//   a list replaced by LVM_SETIMAGELIST is the caller's again.
// - Painting (WM_PAINT): the window colour; the header's raised cells with the column titles; each
//   row that shows: its check box, its small image (ImageList_Draw, ILD_NORMAL), its texts cut with
//   an ellipsis to their columns (LVCFMT_RIGHT and LVCFMT_CENTER honoured). The selected row's label
//   (the whole row with LVS_EX_FULLROWSELECT) is highlighted while the view has the focus, and in
//   the button face otherwise with LVS_SHOWSELALWAYS. Grid lines in the button face with
//   LVS_EX_GRIDLINES; the sunken edge last.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/image_list.h"
#include "platform/user/window_types.h"

inline constexpr const char16_t* WC_LISTVIEWW = u"SysListView32";

inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;

inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
inline constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
inline constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
inline constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
inline constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
inline constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
inline constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
inline constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
inline constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;

inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;

inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVIR_SELECTBOUNDS = 3;

inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
inline constexpr WPARAM LVSIL_NORMAL = 0;
inline constexpr WPARAM LVSIL_SMALL = 1;
inline constexpr WPARAM LVSIL_STATE = 2;

inline constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
inline constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
inline constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};

struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
  int iGroup;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

namespace qv::user {
// The pixel rows of a list view with that font: the header and every row are this high.
int ListViewRowHeight(HFONT font);
}  // namespace qv::user
