// What the machine says about itself: Windows version, processor, user and computer names. Every answer
// comes from the machine's knobs (platform/machine/knobs.h); a missing or malformed knob gives the default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;
inline constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;

// Type bits of VerifyVersionInfoW and VerSetConditionMask.
inline constexpr DWORD VER_MINORVERSION = 0x0000001;
inline constexpr DWORD VER_MAJORVERSION = 0x0000002;
inline constexpr DWORD VER_BUILDNUMBER = 0x0000004;
inline constexpr DWORD VER_PLATFORMID = 0x0000008;
inline constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
inline constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
inline constexpr DWORD VER_SUITENAME = 0x0000040;
inline constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;
// Conditions.
inline constexpr BYTE VER_EQUAL = 1;
inline constexpr BYTE VER_GREATER = 2;
inline constexpr BYTE VER_GREATER_EQUAL = 3;
inline constexpr BYTE VER_LESS = 4;
inline constexpr BYTE VER_LESS_EQUAL = 5;
inline constexpr BYTE VER_AND = 6;
inline constexpr BYTE VER_OR = 7;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(offsetof(OSVERSIONINFOW, dwPlatformId) == 16);
static_assert(offsetof(OSVERSIONINFOW, szCSDVersion) == 20);

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

// Fills an OSVERSIONINFOW, or an OSVERSIONINFOEXW when dwOSVersionInfoSize says so; any other size fails
// with ERROR_INSUFFICIENT_BUFFER. GetVersionExW and VerifyVersionInfoW answer the version the host
// application is told: on Windows 8.1 and later, 6.2.9200 without a compatibility manifest for a later
// Windows (knob "process.manifest" "none"), at most 6.3.9600 with one for 8.1 only ("8.1").
BOOL GetVersionExW(LPOSVERSIONINFOW info);
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// Major, minor and service-pack numbers are compared as one version, most significant first, as
// Windows does (10.0 is at least 6.1). FALSE with ERROR_OLD_WIN_VERSION when the test does not hold.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
inline constexpr DWORD PROCESSOR_AMD_X8664 = 8664;

// Holds pointers, so its size follows the host; it is never stored.
struct SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

// The driver is a 32-bit program: GetSystemInfo always describes an x86 processor (on an amd64 machine a
// 32-bit process sees that), GetNativeSystemInfo the machine's real one (knob "processor").
void GetSystemInfo(LPSYSTEM_INFO info);
void GetNativeSystemInfo(LPSYSTEM_INFO info);

inline constexpr DWORD UNLEN = 256;
inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// *size is in characters. Success stores the length with the terminator; a small buffer fails with
// ERROR_INSUFFICIENT_BUFFER and stores the size needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// *size is in characters. Success stores the length without the terminator; a small buffer fails with
// ERROR_BUFFER_OVERFLOW and stores the size needed, terminator included.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

namespace qv {

// A knob of the current machine; nullopt when it is unset or no machine is open.
std::optional<std::string> ReadKnob(std::string_view name);

// The logged-on user's name (knob "user", default "User").
std::u16string MachineUserName();
// The computer's name, upper case (knob "computer", default "QVPC").
std::u16string MachineComputerName();

}  // namespace qv
