// The printer's persistent identity ("PRNID"), the driver's name and files, and the user name.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace Qvpf {

// The identity kept in the printer data value "PRNID"; a printer without one gets
// "<driver name>:<new UUID>", which is returned only when it could be stored. False when no
// identity could be returned.
bool GetPrinterId(HANDLE printer, std::u16string* id);
bool SetPrinterId(HANDLE printer, std::u16string_view id);
bool GetPrinterIdentity(HANDLE printer, std::u16string* id);

// pName of the printer's DRIVER_INFO_1; empty when it cannot be read.
std::u16string GetPrinterDriverName(HANDLE printer);
// pPrinterName of the printer's PRINTER_INFO_4; empty when it cannot be read.
std::u16string GetPrinterNameLevel4(HANDLE printer);
// The first dependent file of the printer's driver whose name ends in `extension` (with its
// dot, any ASCII case); empty when there is none.
std::u16string FindDriverFileByExtension(HANDLE printer, std::u16string_view extension);

// GetUserNameW, with a size query first; false on failure.
bool GetCurrentUserName(std::u16string* name);

}  // namespace Qvpf
