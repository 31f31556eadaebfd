// Work files and temporary file names of the render engine, and the freeing of its global blocks.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

// The prefix of the render engine's temporary file names.
inline constexpr const char16_t* kWorkFilePrefix = u"QVP";

// Mode bits of OpenWorkFile.
inline constexpr DWORD kWorkFileCreateAlways = 0x1;  // else open-always
inline constexpr DWORD kWorkFileReadOnly = 0x2;      // else read and write

// CreateFileW with no sharing and normal attributes; INVALID_HANDLE_VALUE on failure.
HANDLE OpenWorkFile(LPCWSTR path, DWORD mode);
// Each refuses INVALID_HANDLE_VALUE (and null). A read or write of 0 bytes succeeds without a
// system call; the counts are 0 on failure, except a write that failed part-way, whose count says
// how many bytes reached the file.
BOOL CloseWorkFile(HANDLE file);
BOOL ReadWorkFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read);
BOOL WriteWorkFile(HANDLE file, LPCVOID data, DWORD size, DWORD* written);
// The new position, or -1.
LONG SeekWorkFile(HANDLE file, LONG offset);
LONG SeekWorkFileEnd(HANDLE file, LONG offset);
BOOL DeleteWorkFile(LPCWSTR path);

// A new unique temporary file (created empty) with `prefix` (kWorkFilePrefix when null), in the first of the
// temporary, Windows, system and current folders that gives one. `chars` must be at least 260.
// False (and an empty path) when no folder gives a name.
BOOL CreateTempFileName(LPWSTR path, DWORD chars = 260, LPCWSTR prefix = nullptr);
// The folders CreateTempFileName tries, in its order, each ending in '\'; those that cannot be read
// are left out.
std::vector<std::u16string> TempFileFolders();

// GlobalFree when the block is set; 1.
BOOL GlobalFreeIfSet(HGLOBAL block);
void GlobalFreeString(LPVOID text);
