// The "msctls_updown32" class: a 32-bit range and position with an optional buddy window.
// - The range starts as 100 (minimum) to 0 (maximum), the position as 0. UDM_SETRANGE32 takes the
//   minimum in wParam and the maximum in lParam; a minimum above the maximum is kept as given (the
//   up arrow then makes the number smaller, as on Windows). Positions stay between the two ends.
// - The buddy: UDS_AUTOBUDDY takes the window before the control among its siblings when it is made;
//   UDM_SETBUDDY answers the previous one. UDS_ALIGNRIGHT / UDS_ALIGNLEFT put the control on the
//   buddy's right or left edge at its height and narrow the buddy by the control's width. With
//   UDS_SETBUDDYINT a change of position sets the buddy's text to the number (thousands separated
//   by the user's LOCALE_STHOUSAND, "," by default, unless UDS_NOTHOUSANDS), and UDM_GETPOS32 and
//   every step read the position back from that text first. A buddy destroyed before the control
//   is forgotten: UDM_GETBUDDY answers null.
// - A press (WM_LBUTTONDOWN) on the upper half (the right half with UDS_HORZ) is the up arrow, on
//   the other half the down arrow: the parent gets WM_NOTIFY UDN_DELTAPOS with NMUPDOWN (the position
//   and the proposed change, +1 up, -1 down); a non-zero answer cancels the step. Otherwise the
//   position moves by the (possibly edited) iDelta toward the maximum, stopping at the ends or
//   wrapping with UDS_WRAP, and, when it changed, the buddy's text follows and the parent gets
//   WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the position's low word. The
//   release then sends SB_ENDSCROLL.
// - Painting (WM_PAINT): two raised buttons with their arrows, up above down (left then right with
//   UDS_HORZ).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr const char16_t* UPDOWN_CLASSW = u"msctls_updown32";

inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;

inline constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
inline constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_ENDSCROLL = 8;

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
