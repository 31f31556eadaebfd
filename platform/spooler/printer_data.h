// Printer data: typed values that a driver keeps with a printer, under "PrinterDriverData" and its
// sub-keys (key names like "PrinterDriverData\\DriverSettings"). They live in the registry below
// the printer's key, HKLM "SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>", and follow
// the registry's rules: exact bytes with their type, names without regard to case, the size query
// (*pcbNeeded) and ERROR_MORE_DATA for a buffer that is too small.
//
// Writes (set and delete) need a handle opened with PRINTER_ACCESS_ADMINISTER (PRINTER_ALL_ACCESS
// includes it): otherwise ERROR_ACCESS_DENIED. The machine knob "fault.printerdata.write" = "1" makes
// every write fail with ERROR_WRITE_FAULT, for testing how the driver survives a refused write.
// Each call is one transaction: two processes writing at once lose nothing.
#pragma once

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

struct PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  DWORD cbValueName;  // bytes, terminator included
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
};

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                        LPDWORD pcbNeeded);
DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, const BYTE* pData,
                        DWORD cbData);
DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// All values of one key: an array of PRINTER_ENUM_VALUESW followed by the names and data they point
// to, values in the order they were first written. A too-small buffer gives ERROR_MORE_DATA with
// the size needed in *pcbEnumValues.
DWORD EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                         LPDWORD pcbEnumValues, LPDWORD pnEnumValues);
