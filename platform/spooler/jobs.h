// Print jobs. A job starts with StartDocPrinterW on a printer handle and collects the bytes of
// WritePrinter into its spool file under the machine root (spool/00001.spl for job 1); its record
// (printer, document, user, machine, data type, pages, size, status, priority, submitted time) is
// kept in machine.db so that every process on the machine sees it. Nothing prints the job: after
// EndDocPrinter it stays queued with its spool file, for tests and qvhost to read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"
#include "platform/kernel/files.h"

struct DEVMODEW;

// Errors of the job calls that the shared error list does not carry.
inline constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
inline constexpr DWORD ERROR_SPL_NO_STARTDOC = 3003;

inline constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
inline constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
inline constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
inline constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
inline constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
inline constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
inline constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;

inline constexpr DWORD JOB_CONTROL_CANCEL = 3;
inline constexpr DWORD JOB_CONTROL_DELETE = 5;

inline constexpr DWORD JOB_POSITION_UNSPECIFIED = 0;
inline constexpr DWORD MIN_PRIORITY = 1;
inline constexpr DWORD MAX_PRIORITY = 99;
inline constexpr DWORD DEF_PRIORITY = 1;

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;  // UTC
};

struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  DEVMODEW* pDevMode;  // jobs keep no DEVMODE here: always null
  LPWSTR pStatus;
  void* pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;  // UTC
  DWORD Time;
  DWORD PagesPrinted;
};

// Level 1 only. Answers the new job's id, 0 on failure (ERROR_INVALID_PRINTER_STATE when the handle
// already has a document open, ERROR_INVALID_DATATYPE for an unknown data type).
DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL StartPagePrinter(HANDLE hPrinter);
// Appends the bytes to the job's spool file; *pcWritten tells how many were taken. The knob
// "fault.writeprinter" can make the n-th write of a job fail or take fewer bytes.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
BOOL EndPagePrinter(HANDLE hPrinter);
BOOL EndDocPrinter(HANDLE hPrinter);
// Deletes the handle's job with its spool file.
BOOL AbortPrinter(HANDLE hPrinter);
// Levels 1 and 2, with the size-query protocol (ERROR_INSUFFICIENT_BUFFER and *pcbNeeded).
BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 1 and 2 change the priority (MIN_PRIORITY .. MAX_PRIORITY), the position in the printer's
// queue (JOB_POSITION_UNSPECIFIED keeps it) and, when given, the document name. Level 0 (pJob
// ignored) only carries out Command; a level with a command changes the job, then carries it out.
// Commands: JOB_CONTROL_DELETE and JOB_CONTROL_CANCEL delete the job with its spool file; a job
// still being spooled is marked JOB_STATUS_DELETING and goes when its writer ends or aborts it.
// They need a handle opened with PRINTER_ACCESS_ADMINISTER unless the job is the machine user's
// own (ERROR_ACCESS_DENIED). Other commands fail with ERROR_NOT_SUPPORTED.
BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);

namespace qv::spooler {

struct JobRecord {
  DWORD id = 0;
  std::u16string printer;
  std::u16string machine;
  std::u16string user;
  std::u16string document;
  std::u16string datatype;
  std::u16string outputFile;
  DWORD status = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD position = 0;
  DWORD pages = 0;
  std::uint64_t size = 0;
  SYSTEMTIME submitted{};  // UTC
};

inline constexpr const char* kFaultWritePrinterKnob = "fault.writeprinter";

// The knob "fault.writeprinter": the n-th WritePrinter of every job fails ("N") or takes only the
// first K bytes ("N:K"). nullopt for a text that is neither (the knob then has no effect). The text
// is that of the file functions' write fault.
using qv::ParseWriteFault;
using qv::WriteFault;

// The jobs of the current machine, by id.
std::vector<JobRecord> ListJobs();
std::optional<JobRecord> FindJob(DWORD id);
// The spool file of a job (it exists once the job started).
std::filesystem::path SpoolFilePath(DWORD id);

// Ends whatever job the handle still has open, as closing a printer handle does; the printer code
// calls it from ClosePrinter before the handle goes away.
void EndJobOfClosingHandle(HANDLE hPrinter);

}  // namespace qv::spooler
