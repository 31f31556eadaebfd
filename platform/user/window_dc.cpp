// GetDC and ReleaseDC: window and screen device contexts in the GDI base's table.
#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/user/window.h"

HDC GetDC(HWND hWnd) {
  if (hWnd && hWnd != GetDesktopWindow() && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool screen = !hWnd || hWnd == GetDesktopWindow();
  return qv::gdi::RegisterDc(screen ? qv::gdi::DcKind::kScreen : qv::gdi::DcKind::kWindow, screen ? nullptr : hWnd);
}

int ReleaseDC(HWND hWnd, HDC hDC) {
  auto dc = qv::gdi::DcOf(hDC);
  bool screen = !hWnd || hWnd == GetDesktopWindow();
  if (!dc || (dc->kind != qv::gdi::DcKind::kScreen && dc->kind != qv::gdi::DcKind::kWindow) ||
      (dc->kind == qv::gdi::DcKind::kWindow && (screen || dc->window != hWnd)) ||
      (dc->kind == qv::gdi::DcKind::kScreen && !screen)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return qv::gdi::UnregisterDc(hDC) ? 1 : 0;
}
