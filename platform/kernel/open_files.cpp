#include "platform/kernel/open_files.h"

#include <fcntl.h>
#include <sys/file.h>

#include <bit>
#include <cerrno>
#include <initializer_list>

#include "platform/base/win_errors.h"

namespace qv::open_files {
namespace {

// The marks: one byte per kind of data access that an open uses, one per kind it does not share.
// Their order makes the marks of the common opens neighbours, each set one lock call: an open that
// reads and shares only reading marks bytes 3-5 and looks at bytes 0-2; one that also writes marks
// bytes 2-5 and looks at bytes 0-3; one that only writes marks bytes 2-4.
//   0 uses delete, 1 refuses read, 2 uses write, 3 refuses write, 4 refuses delete, 5 uses read
constexpr off_t kMarkBase = kMarkBytesStart;
enum Kind { kRead = 0, kWrite = 1, kDelete = 2 };
constexpr off_t kUses[] = {5, 2, 0};
constexpr off_t kRefuses[] = {1, 3, 4};
constexpr off_t UsesByte(Kind kind) { return kMarkBase + kUses[kind]; }
constexpr off_t RefusesByte(Kind kind) { return kMarkBase + kRefuses[kind]; }
static_assert(UsesByte(kRead) < kMarkBytesStart + kMarkBytesCount);

// Why a lock request on a mark failed: the file system keeps no such locks (EINVAL, EOPNOTSUPP, as
// some network file systems answer) or ran out of them (ENOLCK). Neither says anything about other
// opens, so neither may pass for "no conflict" or for a sharing violation.
DWORD LockError(int error) {
  return (error == EINVAL || error == EOPNOTSUPP) ? ERROR_NOT_SUPPORTED : ERROR_LOCK_FAILED;
}

bool UsesData(DWORD access) { return ReadsData(access) || WritesData(access) || Deletes(access); }

bool Uses(DWORD access, Kind kind) {
  switch (kind) {
    case kRead: return ReadsData(access);
    case kWrite: return WritesData(access);
    case kDelete: return Deletes(access);
  }
  return false;
}

bool Shares(DWORD share, Kind kind) {
  static constexpr DWORD kBits[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
  return (share & kBits[kind]) != 0;
}

// Whether another open file description holds a mark on any of the `count` bytes from `byte`:
// ERROR_SUCCESS (no), ERROR_SHARING_VIOLATION (yes), or the error of a lock query that could not be
// answered.
DWORD MarkedElsewhere(int fd, off_t byte, off_t count) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = count;
  while (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    if (errno != EINTR) return LockError(errno);
  }
  return lock.l_type != F_UNLCK ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

// Calls `each(start, count)` for every run of consecutive mark bytes in `bytes` (bit i for the
// byte kMarkBase + i), so that neighbouring marks cost one lock call between them; stops at the
// first call that answers false, and answers what that call did.
template <typename Each>
bool ForEachRun(unsigned bytes, Each each) {
  while (bytes != 0) {
    const int first = std::countr_zero(bytes);
    const int count = std::countr_one(bytes >> first);
    if (!each(kMarkBase + first, off_t{count})) return false;
    bytes &= ~(((1u << count) - 1u) << first);
  }
  return true;
}

}  // namespace

bool ReadsData(DWORD access) {
  return access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE);
}
bool WritesData(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }
bool Deletes(DWORD access) { return access & (DELETE | GENERIC_ALL); }

Gate::Gate(int fd) : fd_(fd) {
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

Gate::~Gate() { ::flock(fd_, LOCK_UN); }

DWORD Conflicts(int fd, DWORD access, DWORD share) {
  // Opens for attributes only take no part in sharing, on either side.
  if (!UsesData(access)) return ERROR_SUCCESS;
  // The marks that conflict: another open's refusal of what this one uses, and another open's use
  // of what this one does not share.
  unsigned bytes = 0;
  for (Kind kind : {kRead, kWrite, kDelete}) {
    if (Uses(access, kind)) bytes |= 1u << (RefusesByte(kind) - kMarkBase);
    if (!Shares(share, kind)) bytes |= 1u << (UsesByte(kind) - kMarkBase);
  }
  DWORD result = ERROR_SUCCESS;
  ForEachRun(bytes, [&](off_t start, off_t count) {
    result = MarkedElsewhere(fd, start, count);
    return result == ERROR_SUCCESS;
  });
  return result;
}

bool Mark(int fd, DWORD access, DWORD share) {
  if (!UsesData(access)) return true;
  unsigned bytes = 0;
  for (Kind kind : {kRead, kWrite, kDelete}) {
    if (Uses(access, kind)) bytes |= 1u << (UsesByte(kind) - kMarkBase);
    if (!Shares(share, kind)) bytes |= 1u << (RefusesByte(kind) - kMarkBase);
  }
  return ForEachRun(bytes, [fd](off_t start, off_t count) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = count;
    int rc;
    while ((rc = ::fcntl(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      // A read lock is refused only by a write lock, which no open here ever takes: whatever the
      // cause, it is the file system's, not another open's.
      SetLastError(LockError(errno));
      return false;
    }
    return true;
  });
}

}  // namespace qv::open_files
