// Read-only views of files: CreateFileMappingW over an open file, MapViewOfFile, UnmapViewOfFile.
//
// Only what reading a file through a view needs is offered: a mapping of an open file with
// PAGE_READONLY, views with FILE_MAP_READ. A view holds the file's bytes as they were when it was
// mapped, so a later change of the file (even its truncation) can never make reading the view fault.
// Views stay usable after the mapping and file handles are closed, as on Windows.
#pragma once

#include "platform/base/win_types.h"
#include "platform/kernel/files.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;

inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_FILE_INVALID = 1006;
inline constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

// Null on failure: ERROR_INVALID_HANDLE (not an open file; mappings without a file are not offered),
// ERROR_INVALID_PARAMETER (a name, or a protection other than PAGE_READONLY), ERROR_ACCESS_DENIED (a
// file handle without read access), ERROR_FILE_INVALID (an empty file and no size given),
// ERROR_NOT_ENOUGH_MEMORY (a size beyond the end of the file, which a read-only mapping cannot grow).
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
// Null on failure: ERROR_ACCESS_DENIED (write access, or a view past the mapping's end),
// ERROR_MAPPED_ALIGNMENT (an offset that is not a multiple of 64 KiB), ERROR_INVALID_PARAMETER (an offset
// at or past the end).
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap);
// FALSE with ERROR_INVALID_ADDRESS for anything but the start of a view.
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
