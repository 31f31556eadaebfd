// The environment a process of the machine's user sees, and its expansion in texts ("%TEMP%\x").
// Two layers, as on Windows: the machine's (system) variables (SystemRoot, windir, SystemDrive,
// ProgramFiles, COMPUTERNAME, and TEMP and TMP as "C:\Windows\TEMP"), and over them the user's
// (TEMP and TMP as the user's own temporary folder, USERPROFILE, APPDATA, LOCALAPPDATA, USERNAME).
// A knob "sysenv.<NAME>" sets or adds a system variable, "env.<NAME>" one of the user's process
// environment (names in upper case: "env.TMP"); an empty knob removes the variable. The host
// process's own environment is never read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace qv {

inline constexpr const char* kEnvironmentKnobPrefix = "env.";
inline constexpr const char* kSystemEnvironmentKnobPrefix = "sysenv.";

// The user's profile folder and the folders below it that Windows keeps for every user.
std::u16string UserProfileFolder();       // C:\Users\<user>
std::u16string UserLocalAppDataFolder();  // C:\Users\<user>\AppData\Local
std::u16string UserTempFolder();          // C:\Users\<user>\AppData\Local\Temp

// A variable's value; names compare without regard to case. nullopt when it is not defined.
std::optional<std::u16string> EnvironmentVariable(std::u16string_view name);
// A system variable alone, as a process without a user sees it.
std::optional<std::u16string> SystemEnvironmentVariable(std::u16string_view name);
// Replaces each %NAME% of a defined variable by its value; everything else stays as written.
std::u16string ExpandEnvironment(std::u16string_view text);
// The same with the system variables only.
std::u16string ExpandSystemEnvironment(std::u16string_view text);

}  // namespace qv

// The number of characters of the expansion with its terminator; when that exceeds nSize nothing is
// written and the caller can retry with a buffer of that size. 0 on a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
// With a null token, as documented, the expansion with the system variables only: "%TEMP%" is
// "C:\Windows\TEMP", "%USERPROFILE%" stays as written. A token fails with ERROR_INVALID_HANDLE (none
// is handed out here). FALSE with ERROR_INSUFFICIENT_BUFFER when the expansion and its terminator do
// not fit in dwSize characters.
BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize);
