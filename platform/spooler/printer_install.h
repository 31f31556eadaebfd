// Installing a printer from a driver folder on the host.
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

#include "platform/base/win_types.h"
#include "platform/spooler/core_kind.h"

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
  // On ERROR_FILE_NOT_FOUND: the file the driver needs and the folder lacks ("*.gpd", "*.ppd", or
  // a plug-in its plug-in INI names, such as "qvui.dll").
  std::u16string missingFile;
};

// Installs a printer as described above. Errors: ERROR_ACCESS_DENIED when the machine's user is not
// an administrator, ERROR_INVALID_PRINTER_NAME (empty, over-long, or
// holding '\' or ','), ERROR_PRINTER_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND (no such folder),
// ERROR_FILE_NOT_FOUND (a folder without the core's data file or without a plug-in file its plug-in
// INI names, named in the report's missingFile),
// ERROR_FILENAME_EXCED_RANGE (a file name too long for a Windows path), ERROR_WRITE_FAULT (a file could
// not be copied). On failure no printer is recorded.
DWORD InstallPrinter(const PrinterInstall& install, InstallReport* report = nullptr);

// The plug-in files the plug-in INI of a driver folder names (its "OEMConfigFile1" and
// "OEMDriverFile1", see platform/coredriver/plugin_ini.h), as written there; empty when the folder
// has no plug-in INI. The INI is the first "*.ini" in name order with keys in [OEMFiles].
std::vector<std::u16string> NamedPluginFiles(const std::filesystem::path& folder);

}  // namespace qv::spooler
