// The "msctls_trackbar32" class: a thumb on a channel between a low and a high position.
// - Range 0 to 100, position 0, page size 20, line size 1 and a tick every position at first.
//   TBM_SETRANGE (MAKELONG(low, high)), TBM_SETRANGEMIN / MAX, TBM_GETRANGEMIN / MAX; a TBM_SETRANGE
//   given high before low is put in order, while TBM_SETRANGEMIN / MAX store their bound as given (the
//   pair may cross until the other is set). The position is clamped into the range whenever either
//   changes (TBM_SETPOS, a new range, a line or page step of any size).
//   TBM_SET/GETPAGESIZE and TBM_SET/GETLINESIZE answer the old size;
//   TBM_SETTICFREQ. Nothing set by a message is notified.
// - The channel runs from 8 pixels inside the left (top, with TBS_VERT) edge to 8 inside the far
//   one; position p lies at low edge + (p - low) x channel length / (high - low). The thumb
//   (TBM_GETTHUMBRECT) is 11 pixels along the channel centred on the position, and across from 2
//   pixels inside the control to 8 short of its far side.
// - Painting (WM_PAINT): the button face, a sunken channel through the thumb's middle, ticks
//   below it (right of it with TBS_VERT; every tick-frequency positions with TBS_AUTOTICKS, else at
//   both ends, none with TBS_NOTICKS) and the raised thumb.
// - Input sends the parent WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the control as lParam and a
//   TB_ code in the low word of wParam: a press on the thumb holds it, each mouse move while held
//   moves it (clamped) and sends TB_THUMBTRACK, the release sends TB_THUMBPOSITION; both carry the
//   position in the high word. A press beside the thumb pages towards the press (TB_PAGEUP /
//   TB_PAGEDOWN). Keys: arrows TB_LINEUP / TB_LINEDOWN, Page Up / Down TB_PAGEUP / TB_PAGEDOWN,
//   Home TB_TOP, End TB_BOTTOM. TB_ENDTRACK comes last, when the button or the key comes up.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr const char16_t* TRACKBAR_CLASSW = u"msctls_trackbar32";

inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;

inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
inline constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;

inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

namespace qv::user {
// The client point of a position on a trackbar's channel (its middle across), for input scripts.
POINT TrackbarPoint(HWND trackbar, int pos);
}  // namespace qv::user
