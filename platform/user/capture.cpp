/*
 * Keeps the window that holds the mouse in one atomic handle. SetCapture and ReleaseCapture store
 * the new state before sending WM_CAPTURECHANGED, so a handler that asks GetCapture sees it
 * already.
 */
#include "platform/user/capture.h"

#include <atomic>

#include "platform/base/win_errors.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace {

std::atomic<HWND> g_capture{nullptr};

}  // namespace

HWND GetCapture() {
  HWND window = g_capture.load();
  if (window && !IsWindow(window)) {
    // Cleared only if the dead handle is still stored, so a capture set meanwhile by another
    // thread stays.
    g_capture.compare_exchange_strong(window, nullptr);
    return nullptr;
  }
  return window;
}

HWND SetCapture(HWND hWnd) {
  if (!hWnd || !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = GetCapture();
  g_capture.store(hWnd);
  if (previous && previous != hWnd) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = GetCapture();
  g_capture.store(nullptr);
  if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
