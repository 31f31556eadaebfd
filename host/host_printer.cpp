// The shared host helpers that are more than a line or two.
#include "host/host_printer.h"

#include <span>

#include "platform/base/devmode.h"

namespace qvhost {

std::vector<BYTE> StoredDevmode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_8W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 8, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data());
  if (!info->pDevMode) return {};
  const auto* start = reinterpret_cast<const BYTE*>(info->pDevMode);
  const std::size_t available = buffer.data() + buffer.size() - start;
  qv::DevmodeView view(std::span<const BYTE>(start, available));
  if (!view.IsValid()) return {};
  return std::vector<BYTE>(start, start + view.TotalSize());
}

}  // namespace qvhost
