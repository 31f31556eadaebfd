#include "platform/gdi/printer_dc.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "platform/base/win_errors.h"

namespace qv::gdi {
namespace {

std::atomic<PrinterDeviceMaker> g_maker{nullptr};

template <class Call>
int WithDevice(HDC hdc, Call&& call) {
  auto device = PrinterDeviceOf(hdc);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  return call(*device);
}

}  // namespace

PrinterDeviceMaker SetPrinterDeviceMaker(PrinterDeviceMaker maker) { return g_maker.exchange(maker); }

std::shared_ptr<PrinterDevice> PrinterDeviceOf(HDC hdc) {
  auto dc = DcOf(hdc);
  if (!dc || dc->kind != DcKind::kPrinter) return nullptr;
  return std::dynamic_pointer_cast<PrinterDevice>(dc->extension);
}

HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* devmode) {
  PrinterDeviceMaker maker = g_maker.load();
  if (!device || !*device || !maker) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  std::shared_ptr<PrinterDevice> made = maker(device, devmode);
  if (!made) return nullptr;
  HDC hdc = RegisterDc(DcKind::kPrinter, nullptr, made);
  if (hdc && !made->Attached(hdc)) {
    DWORD error = GetLastError();
    UnregisterDc(hdc);
    made->Close();
    SetLastError(error);
    return nullptr;
  }
  if (!hdc) {
    DWORD error = GetLastError();
    made->Close();
    SetLastError(error);
  }
  return hdc;
}

bool DeletePrinterDc(HDC hdc) {
  auto device = PrinterDeviceOf(hdc);
  if (!device) return false;
  device->Detaching(hdc);
  if (!UnregisterDc(hdc)) return false;
  device->Close();
  return true;
}

}  // namespace qv::gdi

int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  return qv::gdi::WithDevice(hdc, [&](qv::gdi::PrinterDevice& d) {
    // Fields beyond the caller's cbSize are not read: they count as null.
    if (!lpdi || lpdi->cbSize < static_cast<int>(offsetof(DOCINFOW, lpszOutput))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    DOCINFOW info{};
    std::memcpy(&info, lpdi, std::min(sizeof(DOCINFOW), static_cast<std::size_t>(lpdi->cbSize)));
    info.cbSize = sizeof(DOCINFOW);
    return d.StartDoc(info);
  });
}

int StartPage(HDC hdc) {
  return qv::gdi::WithDevice(hdc, [](qv::gdi::PrinterDevice& d) { return d.StartPage(); });
}

int EndPage(HDC hdc) {
  return qv::gdi::WithDevice(hdc, [](qv::gdi::PrinterDevice& d) { return d.EndPage(); });
}

int EndDoc(HDC hdc) {
  return qv::gdi::WithDevice(hdc, [](qv::gdi::PrinterDevice& d) { return d.EndDoc(); });
}

int AbortDoc(HDC hdc) {
  return qv::gdi::WithDevice(hdc, [](qv::gdi::PrinterDevice& d) { return d.AbortDoc(); });
}

int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  auto device = qv::gdi::PrinterDeviceOf(hdc);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return device->Escape(iEscape, cjInput, lpInData, cjOutput, lpOutData);
}

HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  auto device = qv::gdi::PrinterDeviceOf(hdc);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return device->Reset(lpdm) ? hdc : nullptr;
}
