// Typed access to the printer's driver data in the spooler: values under "PrinterDriverData" or
// under "PrinterDriverData\<subkey>". Every operation answers true on success and false
// otherwise, and leaves its outputs untouched on failure. An empty subkey means the key itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

// REG_SZ values only.
bool GetPrinterDataString(HANDLE printer, std::u16string_view subkey, std::u16string_view name, std::u16string* value);
// Any type; the first 4 bytes of a value of at most 4 bytes.
bool GetPrinterDataDword(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD* value);
// Non-empty REG_BINARY into the caller's buffer. When `*size` is smaller than the stored size, the
// stored size is written back and false returned; on success `*size` is the stored size.
bool GetPrinterDataBinary(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD* size,
                          BYTE* buffer);
// Non-empty REG_BINARY.
bool GetPrinterDataBytes(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                         std::vector<BYTE>* value);
// Non-empty REG_MULTI_SZ: one string per entry up to the empty entry.
bool GetPrinterDataMultiSz(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                           std::vector<std::u16string>* value);

bool SetPrinterDataString(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                          std::u16string_view value);
// Entries each with their terminator, then a final terminator; an empty list writes one terminator.
bool SetPrinterDataMultiSz(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                           const std::vector<std::u16string>& value);
bool SetPrinterDataDword(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD value);
bool SetPrinterDataBytes(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                         const std::vector<BYTE>& value);
// False without a name, buffer or size.
bool SetPrinterDataBinary(HANDLE printer, std::u16string_view subkey, std::u16string_view name, const BYTE* buffer,
                          DWORD size);
// False without a name.
bool DeletePrinterDataValue(HANDLE printer, std::u16string_view subkey, std::u16string_view name);

// On "PrinterDriverData" itself: a new[] buffer with the value (the caller delete[]s it) and its
// size, or null.
BYTE* GetPrinterDataAlloc(HANDLE printer, std::u16string_view name, DWORD* size);
// REG_BINARY on "PrinterDriverData"; false without a name, buffer or size.
bool SetDriverDataBinary(HANDLE printer, std::u16string_view name, const BYTE* buffer, DWORD size);

}  // namespace Qvpf
