// Mouse capture: one window of the process may take the mouse, and then the mouse steps of the
// dialog scripts go to it wherever the pointer is (their point mapped into its client area).
// - SetCapture answers the previous capture window (NULL for none) and sends WM_CAPTURECHANGED
//   (lParam the new window) to a previous one that differs; a window that does not exist is
//   refused (NULL, ERROR_INVALID_WINDOW_HANDLE) and the capture kept.
// - ReleaseCapture sends WM_CAPTURECHANGED (lParam 0) to the window that loses it; TRUE also when
//   none had it. A destroyed window no longer holds the capture.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr UINT WM_CAPTURECHANGED = 0x0215;

HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
