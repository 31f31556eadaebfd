// Sharing between the opens of a file, enforced across every process of the machine as Windows does
// "regardless of process context": a second open that an earlier one does not share, or that would
// not share what an earlier one uses, fails with ERROR_SHARING_VIOLATION.
//
// Each open marks what it uses and what it refuses to share with shared open-file-description locks
// on fixed bytes far past any file's data, so the marks belong to the open itself: they go when its
// last descriptor closes, also when its process dies. A check and the mark that depends on it run
// under the file's gate, an exclusive flock that every process takes on the same file.
//
// The marks and the gate belong to open file descriptions, which fork shares: a child that keeps an
// inherited descriptor keeps the parent's open (and its marks) alive, as an inherited handle does on
// Windows; it is one open, not two, so it never conflicts with itself.
//
// A file system that keeps no open-file-description locks (some network file systems) cannot be
// checked: the check and the mark then fail with ERROR_NOT_SUPPORTED or ERROR_LOCK_FAILED, never
// pass as "no conflict" nor as a sharing violation.
#pragma once

#include <sys/types.h>

#include "platform/base/win_types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_EXECUTE = 0x0020;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

namespace qv::open_files {

// The bytes the marks lock: far past any file's data, so no byte-range lock on the contents (from
// LockFile or another program's fcntl) ever meets them. Nothing else may lock in this range.
inline constexpr off_t kMarkBytesStart = 0x7FFFFFFFFFFF0000;
inline constexpr off_t kMarkBytesCount = 0x100;

// Holds the gate of the file open on `fd` (a descriptor readable by this process) until destroyed.
class Gate {
 public:
  explicit Gate(int fd);
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

 private:
  int fd_;
};

// With the gate held: whether any other open of the file, in any process, conflicts with an open of
// `access` and `share` made through `fd`. ERROR_SUCCESS when none does, ERROR_SHARING_VIOLATION when
// one does, or why the file system could not tell.
DWORD Conflicts(int fd, DWORD access, DWORD share);
// With the gate held: marks the open of `fd` (readable) as using `access` and sharing `share`.
// False (with the last error) when the marks cannot be set.
bool Mark(int fd, DWORD access, DWORD share);

// Whether the access bits read, write or delete the file's data (attribute access never conflicts).
bool ReadsData(DWORD access);
bool WritesData(DWORD access);
bool Deletes(DWORD access);

}  // namespace qv::open_files
