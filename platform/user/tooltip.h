// The "tooltips_class32" class: tools (a window, TTF_IDISHWND, or a rectangle of a window), each
// with a text, a string resource or LPSTR_TEXTCALLBACKW, and the tip request.
// - TTM_ADDTOOLW copies the TOOLINFOW (cbSize at least TTTOOLINFOW_V1_SIZE; lParam only when cbSize
//   holds it; callers pass sizeof(TOOLINFOW), the size of this 64-bit layout with its pointer
//   fields). A tool already added (same hwnd and uId) is replaced, and its tip hidden if it shows.
//   With TTF_SUBCLASS the tooltip watches the mouse messages of the tool's window (uId with
//   TTF_IDISHWND, else hwnd) through a subclass of that window's procedure; TTM_ADDTOOLW then
//   answers FALSE when that window is no live window of this process. TTM_DELTOOLW removes a tool
//   (hiding the tip only when it was that tool's) and, when no other tool needs it, its subclass
//   (left in place, passing everything on, when someone subclassed the window after it).
// - A tip request is a mouse move over a tool (TTM_RELAYEVENT with WM_MOUSEMOVE, which the subclass
//   sends): the tip shows that tool's text; a move over no tool (outside every rectangle tool of the
//   window) hides the tip. A callback tool's text comes from WM_NOTIFY
//   TTN_GETDISPINFOW sent to the tool's hwnd (NMHDR: the tooltip, idFrom = uId, so the tool window
//   for TTF_IDISHWND tools); the answer is read from lpszText (szText, a text, or a string id with
//   hinst) and kept for later requests when uFlags holds TTF_DI_SETITEM. Nothing is asked for a tool
//   whose window is gone. While a tip shows, the tooltip is visible and its window text is the tip;
//   an empty text shows no tip. A button press hides it; TTM_UPDATE asks the shown tool again.
// - TTM_SETMAXTIPWIDTH answers the previous width (-1 at first).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr const char16_t* TOOLTIPS_CLASSW = u"tooltips_class32";

inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr UINT TTF_DI_SETITEM = 0x8000;

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr UINT TTM_UPDATE = WM_USER + 29;
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;

inline constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
inline constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;

inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1));

struct TTTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;     // the window that holds the tool and gets its notifications
  UINT_PTR uId;  // the tool's id, or its window with TTF_IDISHWND
  RECT rect;     // a rectangle tool's place in hwnd's client area
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
using TOOLINFOW = TTTOOLINFOW;
using LPTOOLINFOW = TTTOOLINFOW*;
inline constexpr UINT TTTOOLINFOW_V1_SIZE = offsetof(TTTOOLINFOW, lParam);
inline constexpr UINT TTTOOLINFOW_V2_SIZE = offsetof(TTTOOLINFOW, lpReserved);
inline constexpr UINT TTTOOLINFOW_V3_SIZE = sizeof(TTTOOLINFOW);

struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;

// Common-control classes are always there; answers TRUE for a sound size (8), else FALSE with
// ERROR_INVALID_PARAMETER.
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
