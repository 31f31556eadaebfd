// Files and folders through Windows paths on the machine's drive C (see win_path.h): open with access
// and sharing, read, write, seek, size, times, attributes, delete, folders. File handles live in the
// kernel handle table and are closed with CloseHandle. Sharing modes are enforced between the opens of
// every process of the machine (see open_files.h), also for DeleteFileW.
//
// Attributes: a folder is FILE_ATTRIBUTE_DIRECTORY; a file is FILE_ATTRIBUTE_ARCHIVE, as Windows marks
// every file it writes. FILE_ATTRIBUTE_READONLY is kept as the host file's owner-write permission and
// is honoured: such a file cannot be opened for writing, truncated or deleted. Other attributes cannot
// be kept here and are refused by SetFileAttributesW (ERROR_NOT_SUPPORTED).
// Times: the last-write and last-access times are the host file's; the creation time is the host's
// birth time where the file system keeps one, else the last-write time, and cannot be changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);
using PLARGE_INTEGER = LARGE_INTEGER*;
using PLONG = LONG*;
using LPFILETIME = FILETIME*;
// Overlapped (asynchronous) input and output is not offered; the pointer must be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Fails with INVALID_HANDLE_VALUE and: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (no such folder),
// ERROR_FILE_EXISTS (CREATE_NEW), ERROR_ACCESS_DENIED (a folder, or writing a read-only file),
// ERROR_SHARING_VIOLATION (an open handle of any process of the machine does not share the access asked
// for, or this open would not share what an open handle uses), ERROR_FILENAME_EXCED_RANGE (a path of MAX_PATH
// characters or more), ERROR_INVALID_NAME, ERROR_INVALID_PARAMETER (an unknown disposition, overlapped
// input and output, a template file). CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// the last error ERROR_ALREADY_EXISTS, otherwise 0. FILE_FLAG_DELETE_ON_CLOSE deletes the file when
// this handle is closed (Windows waits for the file's last handle; other handles here keep reading
// the unlinked file). A relative path resolves from C:\ (the root of the machine's drive):
// SetCurrentDirectoryW changes only where LoadLibrary looks for modules, not how file paths resolve.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile);

// The knob "fault.readfile" (the same text as "fault.writefile") can make the n-th read through a
// handle of a file whose name matches a pattern fail (ERROR_READ_FAULT, nothing read) or read only
// the first K bytes and succeed, as a file cut short does.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
// The knob "fault.writefile" (see qv::ParseFileWriteFault) can make the n-th write through a handle
// of a file whose name matches a pattern fail (ERROR_WRITE_FAULT, nothing written) or write only
// the first K bytes and then fail with ERROR_DISK_FULL, as a full disk does.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// A position before the start fails with ERROR_NEGATIVE_SEEK. Without a high part a new position of
// 4 GiB or more fails with ERROR_INVALID_PARAMETER and the pointer stays. On success the last error
// is NO_ERROR, so a low part of 0xFFFFFFFF can be told from a failure.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
// Null or zero times stay; all bits set (0xFFFFFFFF both halves) keeps the time from changing through
// later writes on this handle. A time set here is not moved by later writes on this handle either, as
// Windows does. A creation time can only be "set" to the one the file has (else ERROR_NOT_SUPPORTED).
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

// The name goes at once: the delete-pending state Windows keeps while other handles (sharing
// FILE_SHARE_DELETE) stay open is not modelled; those handles keep reading the unlinked file, and
// the name is free for a new file straight away.
BOOL DeleteFileW(LPCWSTR lpFileName);
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);

DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, ftLastWriteTime) == 20);
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow) == 32);
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);

namespace qv {

inline constexpr const char* kFaultWriteFileKnob = "fault.writefile";
inline constexpr const char* kFaultReadFileKnob = "fault.readfile";

// A write that a fault knob names: the n-th write (counted from 1) fails, or takes only `takes`
// bytes.
struct WriteFault {
  DWORD nth = 0;
  std::optional<DWORD> takes;  // nullopt: the write fails
};
// "N" or "N:K" (decimal, N at least 1, at most 9 digits each); nullopt for any other text.
std::optional<WriteFault> ParseWriteFault(std::string_view text);

// The knob "fault.writefile": "PATTERN:N[:K]". PATTERN is matched with the wildcards * and ?,
// without regard to case, against the name of the file (its last path part) as the handle was
// opened; N counts the writes through each handle of such a file. The knob is read when a handle is
// opened: handles opened before it changed keep what it said then. nullopt for any other text (the
// knob then has no effect).
struct FileWriteFault {
  std::u16string pattern;
  WriteFault fault;
};
std::optional<FileWriteFault> ParseFileWriteFault(std::string_view text);

// FILETIME (100 ns since 1601) and host time (ns since 1970).
FILETIME FileTimeFromUnixNanoseconds(long long nanoseconds);
long long UnixNanosecondsFromFileTime(const FILETIME& time);

// The last error for a failed host call (errno).
DWORD Win32ErrorFromErrno(int error);

// For other kinds of kernel object built on an open file (file mappings): a duplicate of the file
// handle's host descriptor, owned by the caller, and the handle's access. -1 (ERROR_INVALID_HANDLE)
// when the handle is not an open file.
int DuplicateFileDescriptor(HANDLE file, DWORD* access);

}  // namespace qv
