// Painting: every top-level window has a 32-bit surface of its size, and its children draw into it
// at their offset, each DC reaching only its own window's area.
// - InvalidateRect adds to a window's update region (its children's too unless it has
//   WS_CLIPCHILDREN); ValidateRect takes away. Nothing is sent then: a pumping thread
//   (qv::user::PumpMessages) sends WM_PAINT to a window with an update region once its queue is
//   empty, and UpdateWindow sends it at once.
// - BeginPaint clips to the update region and empties it; when erasing is owed it sends
//   WM_ERASEBKGND first (fErase says whether that was left undone). DefWindowProcW paints with
//   BeginPaint and EndPaint, and erases with the class brush (the button face for dialogs and
//   standard controls, the window colour otherwise): standard controls paint only their background.
// - RedrawWindow: RDW_INVALIDATE / RDW_VALIDATE (with RDW_ERASE / RDW_NOERASE) on the rectangle,
//   the region or the whole window, its children too with RDW_ALLCHILDREN; then RDW_ERASENOW
//   erases and RDW_UPDATENOW paints at once, parent before children. RDW_FRAME changes nothing
//   (windows have no frame).
// - A hidden window, or one under a hidden parent, is never sent WM_PAINT or WM_ERASEBKGND: what it
//   owed is dropped when its turn comes.
// - A null window is every window: InvalidateRect(NULL) erases and paints all top-level windows before
//   it returns; RedrawWindow(NULL) acts on the desktop, reaching the top-level windows with
//   RDW_ALLCHILDREN. Their rectangles and regions are in screen coordinates.
// - Otherwise a null or dead window fails with ERROR_INVALID_WINDOW_HANDLE.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/clipping.h"
#include "platform/user/window_types.h"

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

namespace qv::user {

// The picture of a window (its area of its top-level window's surface) as a PNG file; false with
// a message when the window is gone or the file cannot be written.
bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error);

// The knob that asks for the pictures of windows as they end (a host's folder, e.g. qvhost's
// --png): a window's owner calls WriteWantedWindowPng with the window's name before it goes.
inline constexpr const char* kWindowPngKnob = "record.png";
// Each picture written or refused is recorded (recorder.h): texts the file and the error ("" when
// written), result 1 when written.
inline constexpr const char* kWindowPngCall = "WindowPng";
// When the knob names a folder: paints the window and its children whole, then writes it as
// FOLDER/NAME.png. False when the knob is unset, the name is not a plain file name (empty, a
// folder part, "." or ".."), or the picture cannot be written.
bool WriteWantedWindowPng(HWND hwnd, const std::string& name);

}  // namespace qv::user
