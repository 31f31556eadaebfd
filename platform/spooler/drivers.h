// Printer drivers: installing a printer from a driver folder, and the driver information the
// driver reads back (its name, its files and the folder they were installed into).
//
// Installing copies every file of the host folder (the folder itself, not its sub-folders) into
// the machine's "C:\Windows\System32\spool\drivers\W32X86\3", records the driver with all those
// files as its dependent files, and adds the printer on port "FILE:" with PRINTER_ATTRIBUTE_LOCAL.
// The driver runs over one of two core drivers: "unidrv" (UNIDRV.DLL, UNIDRVUI.DLL, data file the
// first *.gpd) or "ps" (PSCRIPT5.DLL, PS5UI.DLL, data file the first *.ppd).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"
#include "platform/spooler/core_kind.h"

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

namespace qv::spooler {

struct PrinterInstall {
  std::u16string printerName;
  std::u16string driverName;  // empty: the printer's name
  std::filesystem::path driverFolder;
  CoreKind core = CoreKind::Unidrv;
};

// What an install found: the installed files it replaced with different bytes, with the printers
// whose drivers use them (they run on the new files from now on).
struct InstallReport {
  std::vector<std::u16string> replacedFiles;
  std::vector<std::u16string> affectedPrinters;
  // On ERROR_FILE_NOT_FOUND: the file the driver needs and the folder lacks ("*.gpd", "*.ppd").
  std::u16string missingFile;
};

// Installs a printer as described above. Errors: ERROR_ACCESS_DENIED when the machine's user is not
// an administrator, ERROR_INVALID_PRINTER_NAME (empty, over-long, or
// holding '\' or ','), ERROR_PRINTER_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND (no such folder),
// ERROR_FILE_NOT_FOUND (a folder without the core's data file, named in the report's missingFile),
// ERROR_FILENAME_EXCED_RANGE (a file name too long
// for a Windows path), ERROR_WRITE_FAULT (a file could not be copied). On failure no printer is
// recorded.
DWORD InstallPrinter(const PrinterInstall& install, InstallReport* report = nullptr);

}  // namespace qv::spooler
