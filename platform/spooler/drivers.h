// Printer drivers: the driver information the driver reads back (its name, its files and the
// folder they were installed into). Installing a printer from a host folder is printer_install.h.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

struct DRIVER_INFO_1W {
  LPWSTR pName;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // full paths, each terminated, the list ended by an empty string
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};

struct DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
};

// Levels 1, 2 and 3 of the printer's driver, with the size-query protocol. pEnvironment may be
// null or "Windows NT x86"; any other environment has no driver here (ERROR_UNKNOWN_PRINTER_DRIVER).
BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);
// 8-bit form of level 3 (texts in the ANSI code page); other levels fail with ERROR_INVALID_LEVEL.
BOOL GetPrinterDriverA(HANDLE hPrinter, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);
// Level 1: "C:\Windows\System32\spool\drivers\W32X86" as a terminated string.
BOOL GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded);
