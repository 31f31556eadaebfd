// Cursors: the system cursors by their IDC_ ids, and the one current cursor of the process. There is
// no screen to show it on, so SetCursor is recorded (recorder.h) with the cursor's name: text 1 the
// IDC_ name ("IDC_HAND"), or "" for no cursor; the result the previous cursor's id, 0 for none.
// The cursor's position is one process-wide screen point, (0, 0) until SetCursorPos moves it; no
// mouse moves it on its own.
#pragma once

#include "platform/base/win_types.h"
#include "platform/kernel/resources.h"

using HCURSOR = HICON;

inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);

// A system cursor (hInstance NULL, an IDC_ id above); the same handle for every call. Any other
// request: NULL with ERROR_RESOURCE_NAME_NOT_FOUND (no module holds cursors here).
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Makes the cursor current (NULL: none); answers the previous one. A handle LoadCursorW did not
// give is refused: NULL with ERROR_INVALID_CURSOR_HANDLE, the current one kept.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// FALSE with ERROR_INVALID_PARAMETER for a null point.
BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int X, int Y);
