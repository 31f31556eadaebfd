#include "framework/description/support/printer_identity.h"

#include <vector>

#include "framework/description/support/driver_info.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_format.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/uuid.h"
#include "platform/spooler/printers.h"

namespace {

constexpr char16_t kPrinterIdValue[] = u"PRNID";

}  // namespace

bool Qvpf::SetPrinterId(HANDLE printer, std::u16string_view id) {
  return SetPrinterDataString(printer, u"", kPrinterIdValue, id);
}

bool Qvpf::GetPrinterId(HANDLE printer, std::u16string* id) {
  if (!id) return false;
  std::u16string stored;
  if (GetPrinterDataString(printer, u"", kPrinterIdValue, &stored)) {
    *id = std::move(stored);
    return true;
  }
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return false;
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&uuid, &text) != RPC_S_OK || !text) return false;
  const std::u16string made = GetPrinterDriverName(printer) + u":" + std::u16string(text);
  RpcStringFreeW(&text);
  if (!SetPrinterId(printer, made)) return false;
  *id = made;
  return true;
}

bool Qvpf::GetPrinterIdentity(HANDLE printer, std::u16string* id) { return GetPrinterId(printer, id); }

std::u16string Qvpf::GetPrinterDriverName(HANDLE printer) {
  const CDriverInfo1 info(printer);
  if (!info.IsLoaded() || !info.Get()->pName) return {};
  return info.Get()->pName;
}

std::u16string Qvpf::GetPrinterNameLevel4(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterW(printer, 4, nullptr, 0, &needed) || needed < sizeof(PRINTER_INFO_4W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  return info->pPrinterName ? std::u16string(info->pPrinterName) : std::u16string();
}

std::u16string Qvpf::FindDriverFileByExtension(HANDLE printer, std::u16string_view extension) {
  const CDriverInfo3 info(printer);
  if (!info.IsLoaded() || !info.Get()->pDependentFiles) return {};
  for (const WCHAR* file = info.Get()->pDependentFiles; *file; file = NextMultiSzEntry(file)) {
    if (HasExtensionW(file, extension)) return file;
  }
  return {};
}

bool Qvpf::GetCurrentUserName(std::u16string* name) {
  if (!name) return false;
  DWORD size = 0;
  GetUserNameW(nullptr, &size);
  if (size == 0) return false;
  std::vector<WCHAR> buffer(size, 0);
  if (!GetUserNameW(buffer.data(), &size)) return false;
  *name = std::u16string(buffer.data());
  return true;
}
