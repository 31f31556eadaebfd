// Searching a folder: FindFirstFileW / FindNextFileW / FindClose with WIN32_FIND_DATAW.
//
// The last part of the path may hold the wildcards '*' (any run of characters) and '?' (exactly one
// character), matched without regard to case; "*.*" matches every name, as on Windows. Without
// wildcards the path names one file or folder, found in any case. A wildcard search of a folder below
// the drive's root also yields "." and "..", as Windows does. Matches come sorted by name without regard
// to case. Short (8.3) names are not kept: cAlternateFileName is empty.
#pragma once

#include "platform/base/win_types.h"
#include "platform/kernel/files.h"

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[260];
  WCHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, ftCreationTime) == 4);
static_assert(offsetof(WIN32_FIND_DATAW, ftLastWriteTime) == 20);
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == 28);
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeLow) == 32);
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);
static_assert(offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches (or the path ends in a
// backslash), ERROR_PATH_NOT_FOUND when the folder is missing, or the path errors of win_path.h.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
