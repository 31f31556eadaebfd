// Printers of the machine and their handles. A printer is a record in machine.db (name, driver,
// port, attributes, the global default DEVMODE and one DEVMODE per user) plus its key in the
// registry, HKLM "SYSTEM\CurrentControlSet\Control\Print\Printers\<name>", which holds its printer
// data. Printers are installed by qv::spooler::InstallPrinter (printer_install.h).
//
// Access: a handle keeps the rights it was opened with. Asking for PRINTER_ACCESS_ADMINISTER (so
// PRINTER_ALL_ACCESS) fails with ERROR_ACCESS_DENIED when the machine's user is not an
// administrator (the "admin" knob); PRINTER_ACCESS_USE and read rights are always granted. Changing
// the printer (SetPrinterW levels 2, 5, 8) needs an administering handle; the user's own DEVMODE
// (level 9) does not.
//
// Information levels 1, 2, 4, 5, 8 and 9 follow the spooler's size-query protocol: a call with a
// too-small buffer fails with ERROR_INSUFFICIENT_BUFFER and *pcbNeeded tells the size. Records hold
// host pointers into the caller's buffer, to strings and DEVMODEs packed behind them.
#pragma once

#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"
#include "platform/spooler/printer_handles.h"

// An information level the call does not know.

inline constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
inline constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
inline constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
inline constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
inline constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
inline constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
inline constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
inline constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
inline constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
inline constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;

inline constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
inline constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;
inline constexpr DWORD PRINTER_STATUS_PENDING_DELETION = 0x00000004;

inline constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
inline constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;

inline constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;  // PRINTER_INFO_1 Flags of a printer

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  DEVMODEW* pDevMode;
  DWORD DesiredAccess;
};

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

// Level 8: the printer's global default DEVMODE; level 9: the current user's own default (null
// when the user has none).
struct PRINTER_INFO_8W {
  DEVMODEW* pDevMode;
};
struct PRINTER_INFO_9W {
  DEVMODEW* pDevMode;
};

// 8-bit form of level 2, for callers that read it in the ANSI code page: texts converted, the
// DEVMODE as a DEVMODEA (names of 32 bytes). Other levels fail with ERROR_INVALID_LEVEL.
struct DEVMODEA;
struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  DEVMODEA* pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

// Opens a printer by name (without regard to case). pDefault may be null (PRINTER_ACCESS_USE);
// pDefault->pDatatype and pDevMode are not kept. Unknown names fail with ERROR_INVALID_PRINTER_NAME.
BOOL OpenPrinterW(LPCWSTR pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSW* pDefault);
// Ends a document the handle still has open (as the spooler does) and forgets the handle.
BOOL ClosePrinter(HANDLE hPrinter);
// Level 8 of a printer whose global default DEVMODE was never set answers the driver's default, as
// the spooler asks the printer's driver for it (see SetDriverDefaultDevmodeSource); with no source
// set, or one that gives no whole DEVMODE, pDevMode is null.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 2 takes port, comment, location, attributes and (when not null) the global DEVMODE;
// level 5 port and attributes; levels 8 and 9 the DEVMODE (null at level 9 removes the user's own).
// A DEVMODE must give a dmSize between 76 and 220 bytes.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Local printers (PRINTER_ENUM_LOCAL; the Name argument is ignored) at levels 1, 2, 4 and 5, in
// the order they were installed.
BOOL EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned);

// DeviceCapabilitiesW as an application calls it: the spooler hands the question to the printer's
// driver through the capabilities sink (the core-driver stand-in provides one). The driver's answer
// (a count or value), or -1 when there is no sink, no device name, or the driver does not answer.
int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode);

namespace qv::spooler {

// The driver side of DeviceCapabilitiesW: (device name, capability index, output or null, the
// application's DEVMODE or null) -> the answer. No sink is set by default.
using DeviceCapabilitiesSink =
    std::function<int(std::u16string_view device, WORD index, void* output, const DEVMODEW* devmode)>;
void SetDeviceCapabilitiesSink(DeviceCapabilitiesSink sink);
DeviceCapabilitiesSink CurrentDeviceCapabilitiesSink();

// The driver side of a printer's default DEVMODE: (printer name) -> the DEVMODE the printer's driver
// makes by default, or nothing. GetPrinterW level 8 asks it while no global default is set; a
// question asked from inside the source (the driver reading its own printer) gets none. No source
// is set by default; the core-driver stand-in provides one.
using DriverDefaultDevmodeSource = std::function<std::vector<std::uint8_t>(std::u16string_view printerName)>;
void SetDriverDefaultDevmodeSource(DriverDefaultDevmodeSource source);
// Keeps the driver's default DEVMODE as the printer's global default when it has none, as the
// spooler does once a new printer is initialised, so that every later reader (level 2, level 8, a
// device context made without a DEVMODE) gets the one DEVMODE the driver made then. Nothing happens
// without a source, when the source gives no whole DEVMODE, or when a global default is set already.
void KeepDriverDefaultDevmode(std::u16string_view printerName);

// Longest printer name accepted, in UTF-16 units.
inline constexpr std::size_t kMaxPrinterName = 220;

struct PrinterSummary {
  std::u16string name;
  std::u16string driver;
  std::u16string port;
  DWORD attributes = 0;
};

// The driver side of printer events, as the spooler calls a printer driver's DrvPrinterEvent: once a
// printer is installed (PRINTER_EVENT_INITIALIZE, 3, after InstallPrinter has recorded it) and
// before it is removed (PRINTER_EVENT_DELETE, 4, while it still exists). No sink is set by default,
// so that a process that only keeps printers sends no events; the core-driver stand-in provides one
// and qvhost sets it. The sink's result does not change the spooler's.
using PrinterEventSink = std::function<void(std::u16string_view printerName, int event)>;
void SetPrinterEventSink(PrinterEventSink sink);
void SendPrinterEvent(std::u16string_view printerName, int event);

// All printers in installation order.
DWORD ListPrinters(std::vector<PrinterSummary>& out);
// Removes the printer, its DEVMODEs, its registry key with all printer data, and its jobs with their
// spool files (a job still being spooled goes when its writer ends it). Its driver files stay
// (other printers may use them). ERROR_INVALID_PRINTER_NAME when there is no such printer,
// ERROR_ACCESS_DENIED when the machine's user is not an administrator.
DWORD RemovePrinter(std::u16string_view name);

}  // namespace qv::spooler
