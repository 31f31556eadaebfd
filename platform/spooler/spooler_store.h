// The spooler's own records in machine.db (printers, their drivers, per-user DEVMODEs) and the
// table of open printer handles. Private to the spooler component.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qv {
class MachineDb;
}

namespace qv::spooler::store {

inline constexpr const char16_t* kEnvironment = u"Windows NT x86";
inline constexpr const char16_t* kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\W32X86";
// The folder that version-3 drivers are installed into.
inline constexpr const char16_t* kDriverVersionFolder = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3";
// The registry key (below HKEY_LOCAL_MACHINE) whose sub-keys hold each printer's data.
inline constexpr const char16_t* kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr const char16_t* kPrinterDriverData = u"PrinterDriverData";

struct Printer {
  std::int64_t id = 0;
  std::u16string name;
  std::u16string driver;
  std::u16string port;
  std::u16string comment;
  std::u16string location;
  DWORD attributes = 0;
  std::optional<std::vector<std::uint8_t>> devmode;  // the global default DEVMODE
};

struct Driver {
  std::u16string name;
  std::u16string core;  // "unidrv" or "ps"
  std::u16string driverPath;
  std::u16string dataFile;
  std::u16string configFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
};

void EnsureSchema(MachineDb& db);

// Text columns hold UTF-8; printer and driver names are checked to be well-formed UTF-16 first.
std::string ToDb(std::u16string_view text);
std::u16string FromDb(const std::string& text);
std::string Fold(std::u16string_view name);

std::optional<Printer> FindPrinter(MachineDb& db, std::u16string_view name);
std::optional<Printer> FindPrinter(MachineDb& db, std::int64_t id);
// A printer's name and driver name only: the calls that need no more (printer data, the driver of a
// handle) run hundreds of times while a sheet opens, and the whole record carries its DEVMODE.
struct PrinterNames {
  std::u16string name;
  std::u16string driver;
};
std::optional<PrinterNames> FindPrinterNames(MachineDb& db, std::int64_t id);
std::vector<Printer> AllPrinters(MachineDb& db);
void InsertPrinter(MachineDb& db, const Printer& printer);
void UpdatePrinter(MachineDb& db, const Printer& printer);
void DeletePrinter(MachineDb& db, std::int64_t id);

std::optional<std::vector<std::uint8_t>> UserDevmode(MachineDb& db, std::int64_t printer, std::u16string_view user);
void SetUserDevmode(MachineDb& db, std::int64_t printer, std::u16string_view user,
                    const std::vector<std::uint8_t>& devmode);
void ClearUserDevmode(MachineDb& db, std::int64_t printer, std::u16string_view user);

std::optional<Driver> FindDriver(MachineDb& db, std::u16string_view name);
void StoreDriver(MachineDb& db, const Driver& driver);

// The machine's current user (the "user" knob) and whether that user administers the machine.
std::u16string CurrentUser();
bool UserIsAdministrator();
// False while the "forms.setform" knob is "deny": forms may be added and deleted but not changed.
bool FormsMayBeChanged();

// The registry path of a printer's key below HKEY_LOCAL_MACHINE.
std::u16string PrinterKeyPath(std::u16string_view printerName);

// Open printer handles. A handle belongs to the machine it was opened on and stops working when
// the machine is replaced or the printer removed.
struct OpenPrinter {
  std::int64_t printer = 0;
  DWORD access = 0;
};
HANDLE NewHandle(std::int64_t printer, DWORD access);
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for an unknown, closed or stale handle.
DWORD LookupHandle(HANDLE handle, OpenPrinter& out);
bool ForgetHandle(HANDLE handle);

}  // namespace qv::spooler::store
