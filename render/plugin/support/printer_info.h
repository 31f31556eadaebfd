// Printer and driver information for the render engine, in new zero-filled global blocks that the
// caller frees with GlobalFree.
#pragma once

#include "platform/base/win_types.h"

// GetPrinterW at `level` into a new block sized by a first call that must fail with
// ERROR_INSUFFICIENT_BUFFER; null otherwise.
LPBYTE GetPrinterInfoAlloc(HANDLE printer, DWORD level);
// The same for GetPrinterDriverW (the default environment).
LPBYTE GetPrinterDriverInfoAlloc(HANDLE printer, DWORD level);
// The folder of the driver's file with its trailing '\': the level-2 driver path up to the last
// '\' before its first ".DLL" (any case), in a new block; null when the path holds no ".DLL" or no
// '\' before it.
LPWSTR GetDriverDllFolder(HANDLE printer);
// In a list of terminated name and value texts ended by an empty text, the value after the first
// name equal to `name` with ASCII letters compared without case; null when absent.
LPCWSTR MultiSzFindValue(LPCWSTR list, LPCWSTR name);
