// The environment a process of the machine's user sees, and its expansion in texts ("%TEMP%\x").
// Variables are derived from the machine's knobs (user and computer names); a knob "env.<NAME>", with
// the name in upper case ("env.TMP"), overrides one variable or adds it, and, when empty, removes it. The host process's own environment is never read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace qv {

inline constexpr const char* kEnvironmentKnobPrefix = "env.";

// The user's profile folder and the folders below it that Windows keeps for every user.
std::u16string UserProfileFolder();       // C:\Users\<user>
std::u16string UserLocalAppDataFolder();  // C:\Users\<user>\AppData\Local
std::u16string UserTempFolder();          // C:\Users\<user>\AppData\Local\Temp

// A variable's value; names compare without regard to case. nullopt when it is not defined.
std::optional<std::u16string> EnvironmentVariable(std::u16string_view name);
// Replaces each %NAME% of a defined variable by its value; everything else stays as written.
std::u16string ExpandEnvironment(std::u16string_view text);

}  // namespace qv

// The number of characters of the expansion with its terminator; when that exceeds nSize nothing is
// written and the caller can retry with a buffer of that size. 0 on a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
// The expansion for the current user (a null token). FALSE with ERROR_INSUFFICIENT_BUFFER when the
// expansion and its terminator do not fit in dwSize characters.
BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize);
