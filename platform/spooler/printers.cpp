#include "platform/spooler/printers.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/spool_files.h"
#include "platform/spooler/spooler_devmode.h"
#include "platform/spooler/spooler_faults.h"
#include "platform/spooler/spooler_info_writer.h"
#include "platform/spooler/spooler_store.h"

namespace {

using qv::MachineDb;
namespace store = qv::spooler::store;

constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kGenericExecute = 0x20000000u;
constexpr DWORD kGenericAll = 0x10000000u;
// Rights only an administrator gets: administer, delete, write DAC, write owner.
constexpr DWORD kAdministrativeRights = PRINTER_ACCESS_ADMINISTER | 0x00010000u | 0x00040000u | 0x00080000u;

BOOL Finish(DWORD error) {
  if (error == ERROR_SUCCESS) return TRUE;
  SetLastError(error);
  return FALSE;
}

DWORD MapAccess(DWORD desired) {
  DWORD access = desired;
  if (access & (kGenericRead | kGenericWrite | kGenericExecute)) access |= PRINTER_READ;
  if (access & kGenericAll) access |= PRINTER_ALL_ACCESS;
  access &= ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
  return access ? access : PRINTER_ACCESS_USE;
}

// The printer behind a handle, read inside the caller's database call.
DWORD HandlePrinter(MachineDb& db, HANDLE handle, store::Printer& printer, DWORD& access) {
  store::OpenPrinter open;
  if (DWORD e = store::LookupHandle(handle, open)) return e;
  store::EnsureSchema(db);
  auto found = store::FindPrinter(db, open.printer);
  if (!found) return ERROR_INVALID_HANDLE;
  printer = std::move(*found);
  access = open.access;
  return ERROR_SUCCESS;
}

std::size_t StructSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// Level 2 shows the user's own DEVMODE when there is one, else the printer's global default.
std::optional<std::vector<std::uint8_t>> EffectiveDevmode(MachineDb& db, const store::Printer& p) {
  if (auto own = store::UserDevmode(db, p.id, store::CurrentUser())) return own;
  return p.devmode;
}

void FillRecord(qv::spooler::InfoWriter& w, std::size_t index, DWORD level, const store::Printer& p,
                const std::optional<std::vector<std::uint8_t>>& devmode) {
  switch (level) {
    case 1: {
      PRINTER_INFO_1W r{};
      r.Flags = PRINTER_ENUM_ICON8;
      std::u16string description = p.name + u"," + p.driver + u"," + p.location;
      r.pDescription = w.String(description);
      r.pName = w.String(p.name);
      r.pComment = w.String(p.comment);
      w.Store(index, r);
      break;
    }
    case 2: {
      PRINTER_INFO_2W r{};
      r.pServerName = nullptr;
      r.pPrinterName = w.String(p.name);
      r.pShareName = w.String(u"");
      r.pPortName = w.String(p.port);
      r.pDriverName = w.String(p.driver);
      r.pComment = w.String(p.comment);
      r.pLocation = w.String(p.location);
      r.pDevMode = reinterpret_cast<DEVMODEW*>(w.Bytes(devmode));
      r.pSepFile = w.String(u"");
      r.pPrintProcessor = w.String(u"WinPrint");
      r.pDatatype = w.String(u"RAW");
      r.pParameters = w.String(u"");
      r.Attributes = p.attributes;
      r.Priority = 1;
      w.Store(index, r);
      break;
    }
    case 4: {
      PRINTER_INFO_4W r{};
      r.pPrinterName = w.String(p.name);
      r.pServerName = nullptr;
      r.Attributes = p.attributes;
      w.Store(index, r);
      break;
    }
    case 5: {
      PRINTER_INFO_5W r{};
      r.pPrinterName = w.String(p.name);
      r.pPortName = w.String(p.port);
      r.Attributes = p.attributes;
      r.DeviceNotSelectedTimeout = 15000;
      r.TransmissionRetryTimeout = 45000;
      w.Store(index, r);
      break;
    }
    case 8:
    case 9: {
      PRINTER_INFO_8W r{};
      r.pDevMode = reinterpret_cast<DEVMODEW*>(w.Bytes(devmode));
      w.Store(index, r);
      break;
    }
  }
}

std::mutex g_defaultSourceMutex;
qv::spooler::DriverDefaultDevmodeSource g_defaultSource;
// Set while this thread runs the source: the driver reading its own printer gets no default.
thread_local bool t_inDefaultSource = false;

// The driver's default DEVMODE for a printer that has no global default set; nothing otherwise, or
// when no source is set or it gives no DEVMODE the spooler could hand back. The source runs outside
// the database lock: it loads the driver, which reads the machine itself.
std::optional<std::vector<std::uint8_t>> DriverDefaultWhenNoneSet(HANDLE handle) {
  if (t_inDefaultSource) return std::nullopt;
  qv::spooler::DriverDefaultDevmodeSource source;
  {
    std::lock_guard lock(g_defaultSourceMutex);
    source = g_defaultSource;
  }
  if (!source) return std::nullopt;
  std::u16string name;
  bool noneSet = false;
  const DWORD read = qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Printer printer;
    DWORD access = 0;
    if (DWORD e = HandlePrinter(db, handle, printer, access)) return e;
    name = printer.name;
    noneSet = !printer.devmode;
    return ERROR_SUCCESS;
  });
  if (read != ERROR_SUCCESS || !noneSet) return std::nullopt;
  t_inDefaultSource = true;
  std::vector<std::uint8_t> made;
  try {
    made = source(name);
  } catch (...) {
    made.clear();
  }
  t_inDefaultSource = false;
  if (made.empty()) return std::nullopt;
  return qv::spooler::StoredDevmode(std::move(made));
}

}  // namespace

BOOL OpenPrinterW(LPCWSTR pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSW* pDefault) {
  if (!phPrinter) return Finish(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  if (!pPrinterName || !*pPrinterName) return Finish(ERROR_INVALID_PRINTER_NAME);
  if (qv::spooler::SpoolerCallFails("OpenPrinterW")) return Finish(ERROR_INVALID_PRINTER_STATE);
  DWORD access = MapAccess(pDefault ? pDefault->DesiredAccess : 0);
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::EnsureSchema(db);
    auto printer = store::FindPrinter(db, std::u16string_view(pPrinterName));
    if (!printer) return ERROR_INVALID_PRINTER_NAME;
    if ((access & kAdministrativeRights) && !store::UserIsAdministrator()) return ERROR_ACCESS_DENIED;
    *phPrinter = store::NewHandle(printer->id, access);
    return ERROR_SUCCESS;
  }));
}

BOOL ClosePrinter(HANDLE hPrinter) {
  store::OpenPrinter open;
  if (store::LookupHandle(hPrinter, open) == ERROR_SUCCESS) qv::spooler::EndJobOfClosingHandle(hPrinter);
  if (!store::ForgetHandle(hPrinter)) return Finish(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Finish(ERROR_INVALID_PARAMETER);
  std::size_t structSize = StructSize(Level);
  if (!structSize) return Finish(ERROR_INVALID_LEVEL);
  if (qv::spooler::SpoolerCallFails("GetPrinterW:" + std::to_string(Level))) return Finish(ERROR_INVALID_PRINTER_STATE);
  std::optional<std::vector<std::uint8_t>> driverDefault;
  if (Level == 8) driverDefault = DriverDefaultWhenNoneSet(hPrinter);
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Printer printer;
    DWORD access = 0;
    if (DWORD e = HandlePrinter(db, hPrinter, printer, access)) return e;
    std::optional<std::vector<std::uint8_t>> devmode;
    if (Level == 2) devmode = EffectiveDevmode(db, printer);
    if (Level == 8) devmode = printer.devmode ? printer.devmode : driverDefault;
    if (Level == 9) devmode = store::UserDevmode(db, printer.id, store::CurrentUser());
    return qv::spooler::WriteInfo(structSize, 1, pPrinter, cbBuf, pcbNeeded,
                                  [&](qv::spooler::InfoWriter& w) { FillRecord(w, 0, Level, printer, devmode); });
  }));
}

BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Finish(ERROR_INVALID_PARAMETER);
  if (Level != 2) return Finish(ERROR_INVALID_LEVEL);
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Printer p;
    DWORD access = 0;
    if (DWORD e = HandlePrinter(db, hPrinter, p, access)) return e;
    std::optional<std::vector<std::uint8_t>> devmode;
    if (auto wide = EffectiveDevmode(db, p)) {
      devmode = qv::spooler::DevmodeWideToAnsi(*wide);
      if (devmode->empty()) devmode.reset();
    }
    auto ansi = [](std::u16string_view text) { return qv::WideToMultiByte(CP_ACP, text).value_or(std::string()); };
    return qv::spooler::WriteInfo(sizeof(PRINTER_INFO_2A), 1, pPrinter, cbBuf, pcbNeeded,
                                  [&](qv::spooler::InfoWriter& w) {
                                    PRINTER_INFO_2A r{};
                                    r.pPrinterName = w.Narrow(ansi(p.name));
                                    r.pShareName = w.Narrow("");
                                    r.pPortName = w.Narrow(ansi(p.port));
                                    r.pDriverName = w.Narrow(ansi(p.driver));
                                    r.pComment = w.Narrow(ansi(p.comment));
                                    r.pLocation = w.Narrow(ansi(p.location));
                                    r.pDevMode = reinterpret_cast<DEVMODEA*>(w.Bytes(devmode));
                                    r.pSepFile = w.Narrow("");
                                    r.pPrintProcessor = w.Narrow("WinPrint");
                                    r.pDatatype = w.Narrow("RAW");
                                    r.pParameters = w.Narrow("");
                                    r.Attributes = p.attributes;
                                    r.Priority = 1;
                                    w.Store(0, r);
                                  });
  }));
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  if (Command != 0) return Finish(ERROR_NOT_SUPPORTED);
  if (Level != 2 && Level != 5 && Level != 8 && Level != 9) return Finish(ERROR_INVALID_LEVEL);
  if (!pPrinter) return Finish(ERROR_INVALID_PARAMETER);
  // Everything the caller gives is copied and checked before the database is touched.
  std::optional<std::vector<std::uint8_t>> devmode;
  const DEVMODEW* given = nullptr;
  PRINTER_INFO_2W info2{};
  PRINTER_INFO_5W info5{};
  if (Level == 2) {
    std::memcpy(&info2, pPrinter, sizeof info2);
    given = info2.pDevMode;
  } else if (Level == 5) {
    std::memcpy(&info5, pPrinter, sizeof info5);
  } else {
    PRINTER_INFO_8W info{};
    std::memcpy(&info, pPrinter, sizeof info);
    given = info.pDevMode;
  }
  if (given) {
    devmode = qv::spooler::CopyCallerDevmode(given);
    if (!devmode) return Finish(ERROR_INVALID_PARAMETER);
  } else if (Level == 8) {
    return Finish(ERROR_INVALID_PARAMETER);
  }
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    qv::Transaction tx(db);
    store::Printer printer;
    DWORD access = 0;
    if (DWORD e = HandlePrinter(db, hPrinter, printer, access)) return e;
    if (Level == 9) {
      if (devmode) {
        store::SetUserDevmode(db, printer.id, store::CurrentUser(), *devmode);
      } else {
        store::ClearUserDevmode(db, printer.id, store::CurrentUser());
      }
      tx.Commit();
      return ERROR_SUCCESS;
    }
    if (!(access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    if (Level == 2) {
      if (info2.pPortName) printer.port = info2.pPortName;
      if (info2.pComment) printer.comment = info2.pComment;
      if (info2.pLocation) printer.location = info2.pLocation;
      printer.attributes = info2.Attributes;
    } else if (Level == 5) {
      if (info5.pPortName) printer.port = info5.pPortName;
      printer.attributes = info5.Attributes;
    }
    if (devmode) printer.devmode = devmode;
    store::UpdatePrinter(db, printer);
    tx.Commit();
    return ERROR_SUCCESS;
  }));
}

BOOL EnumPrintersW(DWORD Flags, LPCWSTR, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Finish(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1 && Level != 2 && Level != 4 && Level != 5) return Finish(ERROR_INVALID_LEVEL);
  return Finish(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    store::EnsureSchema(db);
    std::vector<store::Printer> printers;
    if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT | PRINTER_ENUM_NAME)) printers = store::AllPrinters(db);
    std::vector<std::optional<std::vector<std::uint8_t>>> devmodes(printers.size());
    if (Level == 2)
      for (std::size_t i = 0; i < printers.size(); ++i) devmodes[i] = EffectiveDevmode(db, printers[i]);
    DWORD e = qv::spooler::WriteInfo(StructSize(Level), printers.size(), pPrinterEnum, cbBuf, pcbNeeded,
                                     [&](qv::spooler::InfoWriter& w) {
                                       for (std::size_t i = 0; i < printers.size(); ++i)
                                         FillRecord(w, i, Level, printers[i], devmodes[i]);
                                     });
    if (e == ERROR_SUCCESS) *pcReturned = static_cast<DWORD>(printers.size());
    return e;
  }));
}

namespace qv::spooler {

DWORD PrinterNameOfHandle(HANDLE hPrinter, std::u16string& name) {
  return GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Printer printer;
    DWORD access = 0;
    if (DWORD e = HandlePrinter(db, hPrinter, printer, access)) return e;
    name = printer.name;
    return ERROR_SUCCESS;
  });
}

DWORD HandleAccess(HANDLE hPrinter, DWORD& access) {
  return GuardDbCall([&](MachineDb& db) -> DWORD {
    store::Printer printer;
    return HandlePrinter(db, hPrinter, printer, access);
  });
}

DWORD ListPrinters(std::vector<PrinterSummary>& out) {
  return GuardDbCall([&](MachineDb& db) -> DWORD {
    store::EnsureSchema(db);
    out.clear();
    for (auto& p : store::AllPrinters(db)) out.push_back(PrinterSummary{p.name, p.driver, p.port, p.attributes});
    return ERROR_SUCCESS;
  });
}

namespace {

std::mutex g_eventSinkMutex;
PrinterEventSink g_eventSink;

// Whether RemovePrinter would go ahead: the printer exists and the user may remove it.
bool MayRemove(std::u16string_view name) {
  return GuardDbCall([&](MachineDb& db) -> DWORD {
           store::EnsureSchema(db);
           if (!store::FindPrinter(db, name)) return ERROR_INVALID_PRINTER_NAME;
           if (db.IsReadOnly() || !store::UserIsAdministrator()) return ERROR_ACCESS_DENIED;
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

}  // namespace

namespace {
std::mutex g_capsSinkMutex;
DeviceCapabilitiesSink g_capsSink;
}  // namespace

void SetDeviceCapabilitiesSink(DeviceCapabilitiesSink sink) {
  std::lock_guard lock(g_capsSinkMutex);
  g_capsSink = std::move(sink);
}

DeviceCapabilitiesSink CurrentDeviceCapabilitiesSink() {
  std::lock_guard lock(g_capsSinkMutex);
  return g_capsSink;
}

void SetDriverDefaultDevmodeSource(DriverDefaultDevmodeSource source) {
  std::lock_guard lock(g_defaultSourceMutex);
  g_defaultSource = std::move(source);
}

void KeepDriverDefaultDevmode(std::u16string_view printerName) {
  const std::u16string name(printerName);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.c_str(), &printer, &defaults)) return;
  std::optional<std::vector<std::uint8_t>> made = DriverDefaultWhenNoneSet(printer);
  if (made) {
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(made->data())};
    SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  ClosePrinter(printer);
}

void SetPrinterEventSink(PrinterEventSink sink) {
  std::lock_guard lock(g_eventSinkMutex);
  g_eventSink = std::move(sink);
}

void SendPrinterEvent(std::u16string_view printerName, int event) {
  PrinterEventSink sink;
  {
    std::lock_guard lock(g_eventSinkMutex);
    sink = g_eventSink;
  }
  if (sink) sink(printerName, event);
}

DWORD RemovePrinter(std::u16string_view name) {
  if (MayRemove(name)) SendPrinterEvent(name, 4);
  std::vector<DWORD> gone;
  const DWORD error = GuardDbCall([&](MachineDb& db) -> DWORD {
    store::EnsureSchema(db);
    Transaction tx(db);
    auto printer = store::FindPrinter(db, name);
    if (!printer) return ERROR_INVALID_PRINTER_NAME;
    if (db.IsReadOnly() || !store::UserIsAdministrator()) return ERROR_ACCESS_DENIED;
    store::DeletePrinter(db, printer->id);
    // Its jobs go with it: a printer added again under the name starts with an empty queue.
    gone = DeleteJobsOfPrinter(db, printer->name);
    std::u16string key = store::PrinterKeyPath(printer->name);
    LSTATUS rc = SHDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return static_cast<DWORD>(rc);
    tx.Commit();
    return ERROR_SUCCESS;
  });
  if (error == ERROR_SUCCESS)
    for (DWORD job : gone) {
      std::error_code ec;
      std::filesystem::remove(SpoolFilePath(job), ec);
    }
  return error;
}

}  // namespace qv::spooler

int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  if (!pDevice) return -1;
  const qv::spooler::DeviceCapabilitiesSink sink = qv::spooler::CurrentDeviceCapabilitiesSink();
  return sink ? sink(std::u16string_view(pDevice), fwCapability, pOutput, pDevMode) : -1;
}
