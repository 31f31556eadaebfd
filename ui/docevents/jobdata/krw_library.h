// The binding of the outside security-marking interface library. The library is found through
// HKEY_LOCAL_MACHINE "SOFTWARE\KORVANEL\Sigmark Basic": its value "DRVIFInstallPath" names the
// library, and the values of its sub-key "PRINTERS" (those whose name holds "TYPE_" with a decimal
// digit as sixth character) list the supported drivers, each name in double quotes.
//
// `KrwLib_CreateHandle` loads the library (LoadLibraryExA of KERNEL32, looked up once) and
// `KrwLib_ReleaseHandle` frees it, so every operation between the two loads it once. The module
// handle is process-wide and unguarded: one thread at a time uses the binding. Every other wrapper
// answers the value given below when the library is not loaded or lacks the export.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/outside/qvkrw/qvkrw.h"

namespace Qvpf {

using qv::outside::KrwIdRecord;

// "DRVIFInstallPath" can be read (at most 256 bytes) and names a file that opens for reading.
bool KrwLib_IsInstalled();
// Some qualifying value of "PRINTERS" holds the driver name between double quotes. False for an
// empty name, a missing key or a failed enumeration.
bool KrwLib_IsPrinterRegistered(const std::string& driverName);

// Loads the library and asks it for a handle; 0 (and the library freed) when any step fails.
DWORD KrwLib_CreateHandle(const std::string& printer, const std::string& driver, const char* pdl, DWORD number);
// Gives the handle back (when the export exists) and frees the library in any case; false when the
// export is missing or refused the handle.
bool KrwLib_ReleaseHandle(DWORD handle);

// More setting ids than this are no answer of a working library: the property sheet and the
// renderer refuse such a list alike, so a library the sheet accepts never fails every job.
inline constexpr INT kKrwMostIds = 4096;

INT KrwLib_GetNumOfIDs(DWORD handle);                                      // -1
INT KrwLib_GetIDList(DWORD handle, KrwIdRecord* records);                  // 0
INT KrwLib_SetDriverSettings(DWORD handle, const KrwIdRecord* records);    // 0
INT KrwLib_SetKRWSettings(DWORD handle, const BYTE* block, DWORD size, const BYTE* second,
                          DWORD secondSize);                               // 0
INT KrwLib_GetSizeOfSettings(DWORD handle);                                // -1
INT KrwLib_GetNumOfOutputs(DWORD handle);                                  // -1
// -1 for a missing export or an error; with an owner window the warning box is shown then.
INT KrwLib_DisplayUI(DWORD handle, HWND owner, BYTE* buffer, DWORD size, DWORD* markingOn);
INT KrwLib_CheckConflict(DWORD handle, const KrwIdRecord* records, const BYTE* block, DWORD size, HWND owner);
// The job's information record (800 bytes) for the marks.                    // 0
INT KrwLib_SetJobInfo(DWORD handle, const BYTE* jobInfo);
// Writes marked output `output` (from 1) of the ANSI file `source` into the ANSI file
// `destination`; `monitorId` (a NUL-terminated text of at most 63 bytes) may be null.  // 0
INT KrwLib_AddKR(DWORD handle, const char* source, const char* destination, const char* monitorId, DWORD output);

// The module of the library while a handle is open, else null (tests).
HMODULE KrwLib_LoadedModule();

}  // namespace Qvpf
