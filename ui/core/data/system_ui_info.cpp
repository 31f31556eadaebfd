#include "ui/core/data/system_ui_info.h"

#include "framework/description/support/os_helpers.h"
#include "framework/description/support/printer_identity.h"

namespace Qvpf {

CSystemUIInfo::CSystemUIInfo(HANDLE sheet, OEMUIPSPARAM* params, PFNCOMPROPSHEET callback, int sheetKind)
    : sheetKind_(sheetKind), sheet_(sheet), params_(params), callback_(callback) {
  if (!params) return;
  printer_ = params->hPrinter;
  if (params->pPrinterName) printerName_ = params->pPrinterName;
  const DWORD noPermission = sheetKind == kDeviceSheet ? DPS_NOPERMISSION : DM_NOPERMISSION;
  permission_ = (params->dwFlags & noPermission) ? 0 : 1;
  valid_ = 1;
}

bool CSystemUIInfo::GetHelpFile(std::u16string& path) {
  path = FindDriverFileByExtension(printer_, u".chm");
  return !path.empty();
}

int CSystemUIInfo::GetHostKind(HWND window, int* detail) {
  if (storeKind_ == kStoreKindNotComputed) {
    int request = 3;
    if (params_) {
      if (sheetKind_ == kDeviceSheet) request = 0;
      else request = (params_->dwFlags & DM_USER_DEFAULT) ? 1 : 2;
    }
    const std::u16string driver = GetPrinterDriverName(printer_);
    int kind = kStoreKindNotComputed;
    GetHostDialogKind(window, &driver, request, kind, &kindDetail_);
    storeKind_ = kind;
  }
  if (detail) *detail = kindDetail_;
  return storeKind_;
}

LONG_PTR CSystemUIInfo::AddComPropSheetUI(LPARAM a, LPARAM b) {
  if (!valid_ || !callback_) return 0;
  return callback_(sheet_, CPSFUNC_ADD_PCOMPROPSHEETUIW, a, b);
}

LONG_PTR CSystemUIInfo::AddPropSheetPage(PROPSHEETPAGEW* page) {
  if (!valid_ || !callback_) return 0;
  return callback_(sheet_, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(page), 0);
}

LONG_PTR CSystemUIInfo::SetResult(LONG_PTR result) {
  if (!valid_) return 0;
  if (!callback_) return -1;
  return callback_(sheet_, CPSFUNC_SET_RESULT, static_cast<LPARAM>(result), 1);
}

CPrintingUIInfo::CPrintingUIInfo(HANDLE printer) : CSystemUIInfo(nullptr, nullptr, nullptr, kDocumentSheet) {
  printer_ = printer;
  permission_ = 1;
  printerName_ = GetPrinterNameLevel4(printer);
}

}  // namespace Qvpf
