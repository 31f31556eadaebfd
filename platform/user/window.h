// Headless windows: a per-process tree of windows with procedures, texts, styles, rectangles and
// focus. Windows paint into surfaces of their own (window_paint.h), never onto a screen; input
// comes from dialog scripts (dialog_script.h) that send what Windows would send.
// - HWND values are 32-bit, unique across the processes of a machine and never reused (see
//   window_handles.h); IsWindow accepts a live window of another process on the same machine.
// - Classes: "Button", "Static" and "Edit" (controls.h), "ComboBox" (combo_box.h), "ListBox"
//   (list_box.h), "msctls_updown32" (up_down.h), "tooltips_class32" (tooltip.h), "SysTabControl32"
//   (tab_control.h), "SysTreeView32" (tree_view.h), "SysListView32" (list_view.h),
//   "msctls_trackbar32" (trackbar.h), "SysDateTimePick32" (date_time_picker.h) and the dialog class
//   "#32770" (dialog.h); any other class name fails with ERROR_CANNOT_FIND_WND_CLASS.
// - A window remembers the activation context active on its thread when it was made
//   (activation_context.h).
// - DestroyWindow sends WM_DESTROY to the window, then destroys its children the same way, then
//   sends WM_NCDESTROY. The handle is refused from then on, while a procedure still running for
//   the window keeps its object until that call returns.
// - A window has no frame: its client area is its whole rectangle. The desktop is 1024 x 768.
// - Calls on a handle that is not a live window of this process fail with
//   ERROR_INVALID_WINDOW_HANDLE. A window belongs to the machine that was open when it was made:
//   when the process opens another machine, its windows of the earlier one are dropped unsent.
// - No window is made under a parent or owner that is being destroyed (ERROR_INVALID_WINDOW_HANDLE).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
HWND GetDesktopWindow();
// The parent of a child window, the owner of a WS_POPUP window, else null.
HWND GetParent(HWND hWnd);
HWND GetWindow(HWND hWnd, UINT uCmd);
BOOL IsChild(HWND hWndParent, HWND hWnd);
// Child windows of hWndParent (the top-level windows of this process when null) after
// hWndChildAfter, by class name (any case) and, when given, exact text. Of class atoms only the
// dialog class's (0x8002) is known; any other fails with ERROR_CANNOT_FIND_WND_CLASS.
HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow);
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
// Calls lpEnumFunc for each child of hWndParent and, after each child, for that child's own
// descendants, in the order of the tree, until it answers FALSE. The list is taken before the first
// call, so windows made or destroyed by the callback do not disturb the walk (a destroyed one is
// skipped). FALSE with ERROR_INVALID_WINDOW_HANDLE when hWndParent is no live window, with
// ERROR_INVALID_PARAMETER without a function; otherwise TRUE, also when the walk was stopped.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);

// Get/SetWindowLongPtrW: GWLP_WNDPROC (Set answers the previous procedure), GWLP_HINSTANCE,
// GWLP_HWNDPARENT (get only), GWLP_ID, GWL_STYLE, GWL_EXSTYLE, GWLP_USERDATA, and on dialogs
// DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER. Other indexes: 0 with ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// GWL_HINSTANCE, GWL_ID, GWL_STYLE and GWL_EXSTYLE in 32 bits; GWL_HINSTANCE also answers for a
// live window of another process. Pointer-sized slots (GWLP_WNDPROC, GWLP_USERDATA, the DWLP_ slots)
// and other indexes answer 0 with ERROR_INVALID_INDEX, as on 64-bit Windows, rather than be cut.
LONG GetWindowLongW(HWND hWnd, int nIndex);
// GCL_STYLE of the window's class: Set changes it for the class (all its windows) and answers the
// previous style. Other indexes: 0 with ERROR_INVALID_INDEX.
ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex);
ULONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// WM_SETTEXT/GETTEXT/GETTEXTLENGTH keep the text; WM_CLOSE destroys the window; WM_RBUTTONUP sends
// WM_CONTEXTMENU(window, screen point) to the window; WM_CONTEXTMENU goes on to the parent of a
// child window, WM_HELP to the parent of a child window or the owner of a top-level one;
// WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE unless SWP_NOMOVE / SWP_NOSIZE; WM_PAINT and
// WM_ERASEBKGND paint as window_paint.h says. Everything else answers 0.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Properties: names are texts (any case) or atoms (MAKEINTATOM).
BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
HANDLE GetPropW(HWND hWnd, LPCWSTR lpString);
HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString);

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);

// Answers whether the window was visible before. A change of visibility sends WM_SHOWWINDOW, then
// goes through SetWindowPos with SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE and
// SWP_SHOWWINDOW or SWP_HIDEWINDOW; no change sends nothing.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Visible when the window and all its parents have WS_VISIBLE.
BOOL IsWindowVisible(HWND hWnd);
// Scroll bars are only the style bits WS_HSCROLL (SB_HORZ), WS_VSCROLL (SB_VERT) or both (SB_BOTH):
// nothing scrolls. FALSE for another bar or no window.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_BOTH = 3;
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
// Sends WM_ENABLE on a change; answers whether the window was disabled before.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
// Sends WM_KILLFOCUS to the window losing the focus, then WM_SETFOCUS to the one getting it;
// answers the previous focus. A disabled window does not take the focus (null, nothing sent).
HWND SetFocus(HWND hWnd);
HWND GetFocus();
// The active window: the top-level window that holds the focus (the focus window itself, or the
// top-level window it lies in), when it was made on the calling thread; null otherwise. A window is
// active here exactly while it or one of its children has the focus.
HWND GetActiveWindow();

BOOL GetWindowRect(HWND hWnd, RECT* lpRect);
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
BOOL ScreenToClient(HWND hWnd, POINT* lpPoint);
// Answers MAKELONG(horizontal offset, vertical offset) as Windows does; 0 with an error.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
// Sends WM_SHOWWINDOW first when SWP_SHOWWINDOW / SWP_HIDEWINDOW changes the visibility, then
// WM_WINDOWPOSCHANGING with a WINDOWPOS the procedure may edit, applies what it holds then, and
// sends WM_WINDOWPOSCHANGED with it.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// The topmost child holding the point (parent client coordinates), skipping invisible or
// disabled children as asked; the parent itself when no child holds it; null when outside.
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
BOOL PtInRect(const RECT* lprc, POINT pt);

// Paints the window and its visible children now, each whole (nothing keeps invalid regions): a
// control asks its parent the WM_CTLCOLOR* question of its kind, an owner-drawn one has its parent
// draw it (WM_DRAWITEM, ODA_DRAWENTIRE; see controls.h). FALSE for a window that is not live.
BOOL UpdateWindow(HWND hWnd);

// Device contexts of the screen (hWnd null) and of windows, in the GDI base's table; a released DC
// is refused afterwards. ReleaseDC answers 1 when released, 0 otherwise.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// Window timers, kept per window until KillTimer or the window goes. Nothing ticks by itself: a
// dialog script's timer step delivers them (dialog_script.h). SetTimer answers nIDEvent, replacing a
// timer of that id on the window; the period is kept clamped to 10..0x7FFFFFFF ms. A thread timer (no
// window) is not kept: 0 with ERROR_INVALID_WINDOW_HANDLE, as for a window that is not live; id 0 is
// refused with ERROR_INVALID_PARAMETER. KillTimer answers FALSE for a timer that is not set.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

inline LPCWSTR MAKEINTATOM(WORD atom) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom)); }

namespace qv::user {

// Windows of this process that live now (tests check that nothing stayed created).
std::size_t LiveWindowCount();

struct WindowTimer {
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
};
// The timers set on a window, by id; empty for a window that is not live.
std::vector<WindowTimer> TimersOf(HWND hwnd);
// Delivers one tick of each timer of the window, by id: its procedure when it has one, else WM_TIMER
// (id, procedure) sent to the window. Answers how many were delivered.
std::size_t TickTimers(HWND hwnd);

}  // namespace qv::user
