// The outside job-monitor client library "Dorrik32.dll" as its callers see it, found in the folder
// of HKCU, then HKLM, "SOFTWARE\KORVANEL\Tallyglass\Tallyg" "InstallDir" (monitor 1) or
// "SOFTWARE\KORVANEL\Relayfort" "InstalledPath" (monitor 0). Record A (1188 bytes) carries at
// byte 1184 the pointer token of record B (1620 bytes).
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

namespace qv::outside {

inline constexpr const char16_t* kMonitorLibrary = u"Dorrik32.dll";
inline constexpr const char16_t* kTallyglassKey = u"SOFTWARE\\KORVANEL\\Tallyglass\\Tallyg";
inline constexpr const char16_t* kTallyglassValue = u"InstallDir";
inline constexpr const char16_t* kRelayfortKey = u"SOFTWARE\\KORVANEL\\Relayfort";
inline constexpr const char16_t* kRelayfortValue = u"InstalledPath";

inline constexpr std::size_t kDorrikRecordASize = 1188;
inline constexpr std::size_t kDorrikRecordBSize = 1620;
// Offsets in record A.
inline constexpr std::size_t kDorrikAPrinter = 4;    // UTF-16, 257 units
inline constexpr std::size_t kDorrikAPort = 518;     // UTF-16, 261 units
inline constexpr std::size_t kDorrikAUser = 1040;    // UTF-16, 65 units
inline constexpr std::size_t kDorrikARecordB = 1184; // token of record B
// Offsets in record B.
inline constexpr std::size_t kDorrikBJobId = 4;         // UTF-16, 65 units
inline constexpr std::size_t kDorrikBDocument = 134;    // UTF-16, 261 units
inline constexpr std::size_t kDorrikBDestination = 656; // UTF-16, 81 units
inline constexpr std::size_t kDorrikBJobType = 952;     // int32
inline constexpr std::size_t kDorrikBDelay = 960;       // u32, seconds until a delayed job prints
inline constexpr std::size_t kDorrikBPort = 968;        // UTF-16, 261 units

using DorrikLogProc = void (*)(LPCWSTR text);
using DorrikSetLogMethodWProc = void (*)(DorrikLogProc log);
using DorrikInitProc = DWORD (*)(DWORD monitor);
using DorrikUninitProc = BOOL (*)(DWORD context);
using DorrikGetClientIdWProc = LPCWSTR (*)(DWORD context);
using DorrikGetJobIdWProc = BOOL (*)(DWORD context, LPWSTR buffer, DWORD size);
using DorrikSetWProc = BOOL (*)(DWORD context, const BYTE* recordA);
using DorrikSendProc = BOOL (*)(DWORD context);

}  // namespace qv::outside
