#include "platform/gdi/dc_entry.h"

#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_enum.h"
#include "platform/gdi/printer_dc.h"

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  if (!qv::gdi::IsDisplayDriver(pwszDriver)) return qv::gdi::CreatePrinterDc(pwszDevice, pdm);
  return qv::gdi::CreateDisplayDc(pwszDriver, qv::gdi::DcKind::kDisplay);
}

HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR, const DEVMODEW*) {
  if (!qv::gdi::IsDisplayDriver(pszDriver)) return qv::gdi::CreatePrinterInfoContext(pszDevice);
  return qv::gdi::CreateDisplayDc(pszDriver, qv::gdi::DcKind::kInformation);
}

BOOL DeleteDC(HDC hdc) {
  auto dc = qv::gdi::DcOf(hdc);
  // A printer DC's device ends its job and lets go of the driver first.
  if (dc && dc->kind == qv::gdi::DcKind::kPrinter && qv::gdi::DeletePrinterDc(hdc)) return TRUE;
  // Window and screen DCs belong to ReleaseDC.
  if (!dc || dc->kind == qv::gdi::DcKind::kScreen || dc->kind == qv::gdi::DcKind::kWindow ||
      !qv::gdi::UnregisterDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
