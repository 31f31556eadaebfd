// The machine's well-known folders: Windows, system, current and temporary folders, and the shell
// folders the driver asks for.
#pragma once

#include "platform/base/win_types.h"

// Each answers the length without terminator, or, when uSize is too small, the size needed with it
// (nothing written then).
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);  // "C:\Windows"
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);   // "C:\Windows\System32"
// The process's current folder, "C:\" on a fresh machine (relative Windows paths are still taken from
// the drive root). It is where the module loader looks for a bare name after the Windows folder.
DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
// Makes an existing folder the current one, kept with a trailing backslash only for a drive root.
// ERROR_PATH_NOT_FOUND or ERROR_FILE_NOT_FOUND when it does not exist, ERROR_DIRECTORY for a file.
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
// The first of %TMP%, %TEMP%, %USERPROFILE% and the Windows folder, with a trailing backslash. Our
// processes run as the machine's user, so by default this is the user's own temporary folder
// "C:\Users\<user>\AppData\Local\Temp\", the same one "%TMP%" names. With the knob
// "fault.temppath" at "1" it fails: 0 and ERROR_PATH_NOT_FOUND.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// The user's documents ("C:\Users\<user>\Documents") or the public documents ("C:\Users\Public\Documents")
// into a buffer of MAX_PATH characters. Other folders answer E_INVALIDARG.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
