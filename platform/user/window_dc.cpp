// GetDC and ReleaseDC: window and screen device contexts in the GDI base's table, drawing on the
// window surfaces of window_paint.h and the desktop surface.
#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

HDC GetDC(HWND hWnd) {
  if (hWnd && hWnd != GetDesktopWindow() && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool screen = !hWnd || hWnd == GetDesktopWindow();
  HDC dc = qv::gdi::RegisterDc(screen ? qv::gdi::DcKind::kScreen : qv::gdi::DcKind::kWindow, screen ? nullptr : hWnd);
  // A window's DC draws on its top-level window's surface.
  if (dc && !screen) qv::user::detail::AttachWindowSurface(dc, hWnd);
  return dc;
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
