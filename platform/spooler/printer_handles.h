// What an open printer handle stands for: its printer and the rights it was opened with. Kept apart
// from the printers (printers.h, which defines these) so that the jobs, which the printers end and
// delete, can ask it.
#pragma once

#include <string>

#include "platform/base/win_types.h"

inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
inline constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;
inline constexpr DWORD PRINTER_READ = 0x00020008;
inline constexpr DWORD PRINTER_WRITE = 0x00020008;
inline constexpr DWORD PRINTER_EXECUTE = 0x00020008;

namespace qv::spooler {

// The printer an open handle stands for, and the rights it was opened with. ERROR_INVALID_HANDLE
// for a closed or unknown handle or one whose printer was removed.
DWORD PrinterNameOfHandle(HANDLE hPrinter, std::u16string& name);
DWORD HandleAccess(HANDLE hPrinter, DWORD& access);

}  // namespace qv::spooler
