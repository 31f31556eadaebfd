// The "SysTreeView32" class: items in a tree, one of them the caret (the selection).
// - TVM_INSERTITEMW takes a TVINSERTSTRUCTW: hParent TVI_ROOT or null for a root item, else a live
//   item; hInsertAfter TVI_FIRST, TVI_LAST, TVI_SORT (before the first sibling whose text sorts
//   after it, by code unit) or a sibling. TVIF_TEXT, TVIF_STATE (within stateMask) and TVIF_PARAM
//   are kept. Answers the new item, null when refused (an unknown parent or sibling, or a text of
//   LPSTR_TEXTCALLBACKW: texts asked of the parent are not kept here). An item's handle is never
//   given again by the same tree.
// - TVM_DELETEITEM removes an item with its children (TVI_ROOT or null: every item); when the caret
//   goes with them, no item is selected afterwards (no notification). TVM_GETCOUNT counts the items.
// - TVM_GETNEXTITEM: TVGN_ROOT (the first root), TVGN_NEXT / TVGN_PREVIOUS (siblings), TVGN_PARENT,
//   TVGN_CHILD (the first child; of null or TVI_ROOT, the first root), TVGN_CARET; null when there
//   is none. TVM_GETITEMW / TVM_SETITEMW (TVIF_HANDLE's hItem) read and change the text (bounded by
//   cchTextMax, always terminated), the state within stateMask, lParam and, read only, cChildren.
//   TVM_GETITEMSTATE answers the state within the mask in lParam.
// - TVM_EXPAND (TVE_COLLAPSE, TVE_EXPAND, TVE_TOGGLE) sets or clears TVIS_EXPANDED (and sets
//   TVIS_EXPANDEDONCE); FALSE for an item without children. No expand notifications are sent.
// - TVM_SELECTITEM with TVGN_CARET: TVN_SELCHANGINGW to the parent (a non-zero answer keeps the
//   caret), then the caret moves (TVIS_SELECTED follows it, the item's parents are expanded) and
//   TVN_SELCHANGEDW comes with both items (hItem, state, lParam). Selecting the caret again sends
//   nothing.
// - Rows: the shown items (roots, and children of expanded items) one under the other, each as high
//   as a line of the control's font plus 4 pixels. A press of the left button on a row selects its
//   item the same way (action TVC_BYMOUSE); a double click sends NM_DBLCLK; a release of the right
//   button sends NM_RCLICK, and WM_CONTEXTMENU (the control, the screen point) when the parent
//   answered 0.
// - Painting (WM_PAINT): the window colour, each shown row's text indented 16 pixels a level (the
//   caret's row in the highlight colours), the sunken edge last with WS_BORDER or WS_EX_CLIENTEDGE.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/tooltip.h"  // LPSTR_TEXTCALLBACKW
#include "platform/user/window_types.h"

inline constexpr const char16_t* WC_TREEVIEWW = u"SysTreeView32";

struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD));

inline constexpr UINT TV_FIRST = 0x1100;
inline constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
inline constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
inline constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
inline constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
inline constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

inline constexpr UINT TVGN_ROOT = 0x0;
inline constexpr UINT TVGN_NEXT = 0x1;
inline constexpr UINT TVGN_PREVIOUS = 0x2;
inline constexpr UINT TVGN_PARENT = 0x3;
inline constexpr UINT TVGN_CHILD = 0x4;
inline constexpr UINT TVGN_CARET = 0x9;

inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
inline constexpr UINT TVE_TOGGLE = 0x3;

inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_CHILDREN = 0x0040;

inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_EXPANDEDONCE = 0x0040;

inline constexpr UINT TVC_UNKNOWN = 0x0;
inline constexpr UINT TVC_BYMOUSE = 0x1;

inline constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
inline constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
inline constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;

struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
using LPTVITEMW = TVITEMW*;

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
};

struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;
