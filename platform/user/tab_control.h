// The "SysTabControl32" class: a row of tabs, one of them current.
// - TCM_INSERTITEMW inserts at an index (beyond the end: at the end) and answers it, -1 on refusal
//   (no TCITEMW, a negative index); TCIF_TEXT and TCIF_PARAM are kept. Inserting at or before the
//   current tab keeps the same tab current. TCM_DELETEITEM removes one; the current tab then moves
//   to none when it was the one removed. TCM_GETITEMW gives the text (bounded by cchTextMax, always
//   terminated) and lParam; TCM_SETITEMW changes them. TCM_GETITEMCOUNT counts them.
// - TCM_GETCURSEL answers the current tab or -1; TCM_SETCURSEL makes one current without any
//   notification and answers the previous one, -1 for an index out of range (nothing changes).
// - Tabs lie in one row along the top: each as wide as its text in the control's font (the text
//   model) plus 12 pixels, as high as a line of that font plus 8. TCM_GETITEMRECT gives a tab's place.
// - Painting (WM_PAINT): the raised pane under the row, each tab raised on three sides with its
//   text, the current one 2 pixels taller and open onto the pane.
// - A press of the left button on a tab other than the current one sends WM_NOTIFY TCN_SELCHANGING
//   to the parent (a non-zero answer keeps the current tab), then makes it current and sends
//   TCN_SELCHANGE. A press elsewhere does nothing.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr const char16_t* WC_TABCONTROLW = u"SysTabControl32";

inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
inline constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
inline constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;

inline constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using LPTCITEMW = TCITEMW*;
