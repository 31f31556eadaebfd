/*
 * Fetches variable-size printer and driver records from the spooler and picks texts out of such
 * data. Both record getters pass their spooler call to InfoAlloc, which measures, allocates and
 * fills; GetDriverDllFolder builds on the driver getter and frees the record itself.
 * MultiSzFindValue stands apart: it allocates nothing and answers a pointer into the caller's
 * list, valid only as long as that list.
 */
#include "render/plugin/support/printer_info.h"

#include <cstring>
#include <string>

#include "platform/base/memory.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace {

template <typename Get>
LPBYTE InfoAlloc(Get get) {
  DWORD needed = 0;
  if (get(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  auto* block = static_cast<LPBYTE>(GlobalAlloc(GPTR, needed));
  if (!block) return nullptr;
  // The record may have grown since it was measured; the call then fails, and the block is freed
  // rather than handed out half filled.
  if (!get(block, needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsAsciiNoCase(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  // Equal only when both texts end together, so "Port" does not match "PortName".
  return *a == *b;
}

}  // namespace

LPBYTE GetPrinterInfoAlloc(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  return InfoAlloc(
      [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, level, buffer, size, needed); });
}

LPBYTE GetPrinterDriverInfoAlloc(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  return InfoAlloc([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}

LPWSTR GetDriverDllFolder(HANDLE printer) {
  LPBYTE info = GetPrinterDriverInfoAlloc(printer, 2);
  if (!info) return nullptr;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info);
  // pDriverPath points into the block, so the text is copied before the block is freed.
  std::u16string path = driver->pDriverPath ? driver->pDriverPath : u"";
  GlobalFree(info);
  std::u16string upper = path;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  // Folding changes no lengths, so an index found in the upper-case copy also holds in `path`,
  // whose own case is kept in the result.
  const std::size_t dll = upper.find(u".DLL");
  if (dll == std::u16string::npos) return nullptr;
  const std::size_t slash = path.rfind(u'\\', dll);
  if (slash == std::u16string::npos) return nullptr;
  // Room for slash + 1 characters, the backslash included, and a terminator supplied by the zero
  // fill.
  auto* folder = static_cast<LPWSTR>(GlobalAlloc(GPTR, (slash + 2) * sizeof(char16_t)));
  if (folder) std::memcpy(folder, path.data(), (slash + 1) * sizeof(char16_t));
  return folder;
}

LPCWSTR MultiSzFindValue(LPCWSTR list, LPCWSTR name) {
  if (!list || !name) return nullptr;
  const char16_t* entry = list;
  while (*entry) {
    const char16_t* value = entry + std::char_traits<char16_t>::length(entry) + 1;
    if (EqualsAsciiNoCase(entry, name)) return value;
    if (!*value) return nullptr;  // a name without its value ends the list
    entry = value + std::char_traits<char16_t>::length(value) + 1;
  }
  return nullptr;
}
