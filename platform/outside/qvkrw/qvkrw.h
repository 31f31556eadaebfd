// The outside security-marking library "qvkrw.dll" as its callers see it, found through HKLM
// "SOFTWARE\KORVANEL\Sigmark Basic" "DRVIFInstallPath". Handles are non-zero 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/win_types.h"

namespace qv::outside {

inline constexpr const char16_t* kMarkingKey = u"SOFTWARE\\KORVANEL\\Sigmark Basic";
inline constexpr const char16_t* kMarkingPathValue = u"DRVIFInstallPath";
inline constexpr const char16_t* kMarkingPrintersKey = u"SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS";

// One setting id exchanged with the library (12 bytes, an array of them): the size, the driver's
// value at byte 4, the library's id at byte 8. The library fills the ids and reads the values; a
// caller that fills the records by bytes must keep this order.
struct KrwIdRecord {
  std::uint32_t size;   // always 12
  std::uint32_t value;  // the driver's value for the id
  std::uint16_t id;     // the library's id
  std::uint16_t reserved;
};
static_assert(sizeof(KrwIdRecord) == 12);
static_assert(offsetof(KrwIdRecord, value) == 4 && offsetof(KrwIdRecord, id) == 8);

inline constexpr std::size_t kKrwJobInfoSize = 800;
inline constexpr std::size_t kKrwMonitorIdBytes = 64;

using QvkrwCreateHandleProc = DWORD (*)(LPCSTR printer, LPCSTR driver, LPCSTR pdl, DWORD number);
using QvkrwReleaseHandleProc = INT (*)(DWORD handle);
using QvkrwGetNumOfIDsProc = INT (*)(DWORD handle);
using QvkrwGetIDListProc = INT (*)(DWORD handle, KrwIdRecord* records);
using QvkrwSetDriverSettingsProc = INT (*)(DWORD handle, const KrwIdRecord* records);
using QvkrwSetKRWSettingsProc = INT (*)(DWORD handle, const BYTE* block, DWORD size, const BYTE* second,
                                        DWORD secondSize);
using QvkrwGetSizeOfSettingsProc = INT (*)(DWORD handle);
using QvkrwDisplayUIProc = INT (*)(DWORD handle, HWND owner, BYTE* buffer, DWORD size, DWORD* markingOn);
using QvkrwCheckConflictProc = INT (*)(DWORD handle, const KrwIdRecord* records, const BYTE* block, DWORD size,
                                       HWND owner);
using QvkrwGetNumOfOutputsProc = INT (*)(DWORD handle);
using QvkrwSetJobInfoProc = INT (*)(DWORD handle, const BYTE* jobInfo);
using QvkrwAddKRProc = INT (*)(DWORD handle, LPCSTR source, LPCSTR destination, LPCSTR monitorId, DWORD output);

}  // namespace qv::outside
