#include "platform/spooler/drivers.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/wtext.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spooler_info_writer.h"
#include "platform/spooler/spooler_store.h"

namespace {

using qv::MachineDb;
namespace store = qv::spooler::store;

BOOL Finish(DWORD error) {
  if (error == ERROR_SUCCESS) return TRUE;
  SetLastError(error);
  return FALSE;
}

bool IsOurEnvironment(LPCWSTR environment) {
  return !environment || qv::registry::FoldName(environment) == qv::registry::FoldName(store::kEnvironment);
}

std::u16string ToLowerAscii(std::u16string text) {
  for (auto& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return text;
}

bool HasExtension(const std::u16string& name, std::u16string_view extension) {
  return name.size() > extension.size() && ToLowerAscii(name.substr(name.size() - extension.size())) == extension;
}

DWORD CheckPrinterName(std::u16string_view name) {
  if (name.empty() || name.size() > qv::spooler::kMaxPrinterName) return ERROR_INVALID_PRINTER_NAME;
  if (name.find_first_of(u"\\,") != std::u16string_view::npos) return ERROR_INVALID_PRINTER_NAME;
  std::string utf8;
  if (!qv::TryUtf16ToUtf8(name, utf8)) return ERROR_INVALID_PRINTER_NAME;
  return ERROR_SUCCESS;
}

DWORD DriverOfHandle(MachineDb& db, HANDLE handle, store::Driver& out) {
  store::OpenPrinter open;
  if (DWORD e = store::LookupHandle(handle, open)) return e;
  store::EnsureSchema(db);
  auto printer = store::FindPrinterNames(db, open.printer);
  if (!printer) return ERROR_INVALID_HANDLE;
  auto driver = store::FindDriver(db, printer->driver);
  if (!driver) return ERROR_UNKNOWN_PRINTER_DRIVER;
  out = std::move(*driver);
  return ERROR_SUCCESS;
}

}  // namespace

BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Finish(ERROR_INVALID_PARAMETER);
  if (Level < 1 || Level > 3) return Finish(ERROR_INVALID_LEVEL);
  if (!IsOurEnvironment(pEnvironment)) return Finish(ERROR_UNKNOWN_PRINTER_DRIVER);
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Driver d;
    if (DWORD e = DriverOfHandle(db, hPrinter, d)) return e;
    const store::Driver* driver = &d;
    std::size_t structSize = Level == 1   ? sizeof(DRIVER_INFO_1W)
                             : Level == 2 ? sizeof(DRIVER_INFO_2W)
                                          : sizeof(DRIVER_INFO_3W);
    return qv::spooler::WriteInfo(structSize, 1, pDriverInfo, cbBuf, pcbNeeded, [&](qv::spooler::InfoWriter& w) {
      if (Level == 1) {
        DRIVER_INFO_1W r{w.String(driver->name)};
        w.Store(0, r);
        return;
      }
      DRIVER_INFO_3W r{};
      r.cVersion = 3;
      r.pName = w.String(driver->name);
      r.pEnvironment = w.String(store::kEnvironment);
      r.pDriverPath = w.String(driver->driverPath);
      r.pDataFile = w.String(driver->dataFile);
      r.pConfigFile = w.String(driver->configFile);
      if (Level == 2) {
        DRIVER_INFO_2W r2{r.cVersion, r.pName, r.pEnvironment, r.pDriverPath, r.pDataFile, r.pConfigFile};
        w.Store(0, r2);
        return;
      }
      r.pHelpFile = w.String(driver->helpFile);
      r.pDependentFiles = w.StringList(driver->dependentFiles);
      r.pMonitorName = w.String(u"");
      r.pDefaultDataType = w.String(u"RAW");
      w.Store(0, r);
    });
  }));
}

BOOL GetPrinterDriverA(HANDLE hPrinter, LPCSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Finish(ERROR_INVALID_PARAMETER);
  if (Level != 3) return Finish(ERROR_INVALID_LEVEL);
  if (pEnvironment) {
    auto environment = qv::MultiByteToWide(CP_ACP, pEnvironment);
    if (!environment || !IsOurEnvironment(environment->c_str())) return Finish(ERROR_UNKNOWN_PRINTER_DRIVER);
  }
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Driver driver;
    if (DWORD e = DriverOfHandle(db, hPrinter, driver)) return e;
    auto ansi = [](std::u16string_view text) { return qv::WideToMultiByte(CP_ACP, text).value_or(std::string()); };
    std::string dependent;
    for (const auto& file : driver.dependentFiles) dependent += ansi(file) + '\0';
    if (driver.dependentFiles.empty()) dependent += '\0';
    return qv::spooler::WriteInfo(sizeof(DRIVER_INFO_3A), 1, pDriverInfo, cbBuf, pcbNeeded,
                                  [&](qv::spooler::InfoWriter& w) {
                                    DRIVER_INFO_3A r{};
                                    r.cVersion = 3;
                                    r.pName = w.Narrow(ansi(driver.name));
                                    r.pEnvironment = w.Narrow(ansi(store::kEnvironment));
                                    r.pDriverPath = w.Narrow(ansi(driver.driverPath));
                                    r.pDataFile = w.Narrow(ansi(driver.dataFile));
                                    r.pConfigFile = w.Narrow(ansi(driver.configFile));
                                    r.pHelpFile = w.Narrow(ansi(driver.helpFile));
                                    r.pDependentFiles = w.Narrow(dependent);
                                    r.pMonitorName = w.Narrow("");
                                    r.pDefaultDataType = w.Narrow("RAW");
                                    w.Store(0, r);
                                  });
  }));
}

BOOL GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Finish(ERROR_INVALID_PARAMETER);
  if (pName && *pName) return Finish(ERROR_INVALID_PARAMETER);  // local server only
  if (Level != 1) return Finish(ERROR_INVALID_LEVEL);
  if (!IsOurEnvironment(pEnvironment)) return Finish(ERROR_UNKNOWN_PRINTER_DRIVER);
  std::u16string_view folder = store::kDriverFolder;
  DWORD needed = static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t));
  *pcbNeeded = needed;
  if (!pDriverDirectory || cbBuf < needed) return Finish(ERROR_INSUFFICIENT_BUFFER);
  qv::spooler::InfoWriter w(pDriverDirectory, 0, 0);
  w.String(folder);
  return TRUE;
}

namespace qv::spooler {

const char16_t* CoreKindName(CoreKind core) { return core == CoreKind::PostScript ? u"ps" : u"unidrv"; }

namespace {

// Whether two files hold the same bytes; a file that cannot be read differs.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream one(a, std::ios::binary), two(b, std::ios::binary);
  if (!one || !two) return false;
  return std::equal(std::istreambuf_iterator<char>(one), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(two), std::istreambuf_iterator<char>());
}

// A driver folder's regular files in name order, so that the dependent-file list is stable; false
// when the folder cannot be listed.
bool FolderFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  if (ec) return false;
  std::sort(files.begin(), files.end());
  return true;
}

bool EndsWithNoCase(const std::u16string& text, std::u16string_view tail) {
  return text.size() >= tail.size() && qv::EqualsNoCase(std::u16string_view(text).substr(text.size() - tail.size()), tail);
}

std::vector<std::u16string> PluginFilesOf(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    std::u16string name;
    if (!TryUtf8ToUtf16(file.filename().string(), name) || !EndsWithNoCase(name, u".ini")) continue;
    const auto entries = qv::ReadHostProfileSection(file, u"OEMFiles");
    if (!entries || entries->empty()) continue;
    std::vector<std::u16string> named;
    for (std::u16string_view key : {u"OEMConfigFile1", u"OEMDriverFile1"}) {
      // The first entry of a key counts, as when the core reads it.
      const auto entry = std::find_if(entries->begin(), entries->end(),
                                      [&](const auto& e) { return qv::EqualsNoCase(e.first, key); });
      if (entry != entries->end() && !entry->second.empty()) named.push_back(entry->second);
    }
    return named;
  }
  return {};
}

}  // namespace

std::vector<std::u16string> NamedPluginFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  return FolderFiles(folder, files) ? PluginFilesOf(files) : std::vector<std::u16string>{};
}

DWORD InstallPrinter(const PrinterInstall& install, InstallReport* report) {
  InstallReport ignored;
  if (!report) report = &ignored;
  *report = InstallReport{};
  if (DWORD e = CheckPrinterName(install.printerName)) return e;
  std::u16string driverName = install.driverName.empty() ? install.printerName : install.driverName;
  if (DWORD e = CheckPrinterName(driverName)) return e == ERROR_INVALID_PRINTER_NAME ? ERROR_INVALID_PARAMETER : e;

  std::vector<std::filesystem::path> files;
  if (!FolderFiles(install.driverFolder, files)) return ERROR_PATH_NOT_FOUND;

  store::Driver driver;
  driver.name = driverName;
  driver.core = CoreKindName(install.core);
  const std::u16string folder = std::u16string(store::kDriverVersionFolder) + u"\\";
  const bool ps = install.core == CoreKind::PostScript;
  driver.driverPath = folder + (ps ? u"PSCRIPT5.DLL" : u"UNIDRV.DLL");
  driver.configFile = folder + (ps ? u"PS5UI.DLL" : u"UNIDRVUI.DLL");
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> copies;
  for (const auto& file : files) {
    std::u16string name;
    if (!TryUtf8ToUtf16(file.filename().string(), name)) return ERROR_INVALID_NAME;
    std::u16string windowsPath = folder + name;
    auto target = HostPathFromWindows(windowsPath);
    if (!target) return ERROR_FILENAME_EXCED_RANGE;
    copies.emplace_back(file, *target);
    driver.dependentFiles.push_back(windowsPath);
    if (driver.dataFile.empty() && HasExtension(name, ps ? u".ppd" : u".gpd")) driver.dataFile = windowsPath;
  }
  // The core driver cannot run without its data file.
  if (driver.dataFile.empty()) {
    report->missingFile = ps ? u"*.ppd" : u"*.gpd";
    return ERROR_FILE_NOT_FOUND;
  }
  // Nor without the plug-ins its plug-in INI names: a plain name must be one of the folder's files
  // (a name with a folder part, or too long for a file name, is the core's to refuse when it loads
  // the plug-in).
  constexpr std::size_t kLongestPluginName = 258;  // MAX_PATH - 2: what the plug-in INI reader takes
  for (const std::u16string& plugin : PluginFilesOf(files)) {
    if (plugin.find_first_of(u"\\/:") != std::u16string::npos || plugin.size() > kLongestPluginName) continue;
    const bool present = std::any_of(files.begin(), files.end(), [&](const std::filesystem::path& file) {
      std::u16string name;
      return TryUtf8ToUtf16(file.filename().string(), name) && qv::EqualsNoCase(name, plugin);
    });
    if (!present) {
      report->missingFile = plugin;
      return ERROR_FILE_NOT_FOUND;
    }
  }

  const DWORD installed = GuardDbCall([&](MachineDb& db) -> DWORD {
    // A machine this process may only read: refused before any driver file is copied.
    if (db.IsReadOnly() || !store::UserIsAdministrator()) return ERROR_ACCESS_DENIED;
    store::EnsureSchema(db);
    Transaction tx(db);
    if (store::FindPrinter(db, install.printerName)) return ERROR_PRINTER_ALREADY_EXISTS;
    // The drivers share one folder: a file of the same name with other bytes changes every driver
    // that lists it, and so every printer on those drivers.
    const std::vector<store::Printer> printers = store::AllPrinters(db);
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const auto& [from, to] = copies[i];
      std::error_code exists;
      if (!std::filesystem::exists(to, exists) || SameBytes(from, to)) continue;
      const std::u16string& windowsPath = driver.dependentFiles[i];
      bool used = false;
      for (const store::Printer& printer : printers) {
        const std::optional<store::Driver> other = store::FindDriver(db, printer.driver);
        if (!other || std::find(other->dependentFiles.begin(), other->dependentFiles.end(), windowsPath) ==
                          other->dependentFiles.end())
          continue;
        used = true;
        if (std::find(report->affectedPrinters.begin(), report->affectedPrinters.end(), printer.name) ==
            report->affectedPrinters.end())
          report->affectedPrinters.push_back(printer.name);
      }
      if (used) report->replacedFiles.push_back(windowsPath);
    }
    for (const auto& [from, to] : copies) {
      std::error_code copyError;
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, copyError);
      if (copyError) return ERROR_WRITE_FAULT;
    }
    store::StoreDriver(db, driver);
    store::Printer printer;
    printer.name = install.printerName;
    printer.driver = driverName;
    printer.port = u"FILE:";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    store::InsertPrinter(db, printer);
    // A new printer starts without printer data, whatever an earlier one of that name left.
    std::u16string key = store::PrinterKeyPath(install.printerName);
    LSTATUS rc = SHDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return static_cast<DWORD>(rc);
    key += u"\\";
    key += store::kPrinterDriverData;
    HKEY created = nullptr;
    rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    RegCloseKey(created);
    tx.Commit();
    return ERROR_SUCCESS;
  });
  if (installed == ERROR_SUCCESS) {
    SendPrinterEvent(install.printerName, 3);
    KeepDriverDefaultDevmode(install.printerName);
  }
  return installed;
}

}  // namespace qv::spooler
