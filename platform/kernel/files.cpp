#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/host_files.h"
#include "platform/kernel/wildcard.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"

namespace qv {
namespace {

constexpr long long kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
constexpr std::size_t kMaxDirectoryPath = 248;                    // MAX_PATH less room for an 8.3 name

bool IsPinning(const FILETIME* t) { return t && t->dwLowDateTime == 0xFFFFFFFF && t->dwHighDateTime == 0xFFFFFFFF; }
bool IsZero(const FILETIME* t) { return !t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0); }

timespec ToTimespec(const FILETIME& time) {
  long long ns = UnixNanosecondsFromFileTime(time);
  long long seconds = ns / 1000000000LL, rest = ns % 1000000000LL;
  if (rest < 0) {
    rest += 1000000000LL;
    --seconds;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest)};
}

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }
long long Nanoseconds(const statx_timestamp& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// An open file: the host descriptor and what this handle may do with it.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, std::filesystem::path host, std::optional<WriteFault> fault, std::optional<WriteFault> readFault,
             DWORD access, bool deleteOnClose)
      : fd_(fd),
        host_(std::move(host)),
        fault_(fault),
        readFault_(readFault),
        access_(access),
        deleteOnClose_(deleteOnClose) {}
  // Closing the descriptor ends this open's part in the file's sharing.
  ~FileObject() override {
    if (deleteOnClose_) ::unlink(host_.c_str());
    ::close(fd_);
  }

  int fd() const { return fd_; }
  DWORD access() const { return access_; }
  // Counts a write through this handle (under mutex()) and answers the knob's fault when it names
  // this write.
  std::optional<WriteFault> FaultOfWrite() {
    ++writes_;
    return fault_ && fault_->nth == writes_ ? fault_ : std::nullopt;
  }
  // The same for a read.
  std::optional<WriteFault> FaultOfRead() {
    ++reads_;
    return readFault_ && readFault_->nth == reads_ ? readFault_ : std::nullopt;
  }
  std::mutex& mutex() { return mutex_; }

  // Times this handle set (or froze) stay put through its later writes.
  void KeepTimes(std::optional<timespec> access, std::optional<timespec> write) {
    if (access) keptAccess_ = access;
    if (write) keptWrite_ = write;
  }
  void RestoreKeptTimes() {
    if (!keptAccess_ && !keptWrite_) return;
    timespec times[2] = {keptAccess_.value_or(timespec{0, UTIME_OMIT}), keptWrite_.value_or(timespec{0, UTIME_OMIT})};
    ::futimens(fd_, times);
  }

 private:
  int fd_;
  std::filesystem::path host_;
  std::optional<WriteFault> fault_;  // of the knobs when the handle was opened
  std::optional<WriteFault> readFault_;
  DWORD access_;
  bool deleteOnClose_;
  DWORD writes_ = 0;
  DWORD reads_ = 0;
  std::mutex mutex_;
  std::optional<timespec> keptAccess_, keptWrite_;
};

std::shared_ptr<FileObject> FileFromHandle(HANDLE handle) {
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// Fails a missing entry with ERROR_PATH_NOT_FOUND when its folder is missing too, as Windows tells them apart.
DWORD MissingError(const std::filesystem::path& host) {
  std::error_code ec;
  return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// What Windows tells of a file from its mode, size and times (nanoseconds since 1970); without a
// birth time the creation time is the last-write time.
HostFileInfo MakeInfo(mode_t mode, ULONGLONG size, long long lastWrite, long long lastAccess,
                      std::optional<long long> birth) {
  HostFileInfo info;
  if (S_ISDIR(mode)) {
    info.attributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    info.attributes = FILE_ATTRIBUTE_ARCHIVE;
    info.size = size;
  }
  if (!(mode & S_IWUSR)) info.attributes |= FILE_ATTRIBUTE_READONLY;
  info.lastWrite = FileTimeFromUnixNanoseconds(lastWrite);
  info.lastAccess = FileTimeFromUnixNanoseconds(lastAccess);
  info.creation = FileTimeFromUnixNanoseconds(birth.value_or(lastWrite));
  return info;
}

HostFileInfo InfoFromStatx(const struct statx& sx) {
  return MakeInfo(sx.stx_mode, sx.stx_size, Nanoseconds(sx.stx_mtime), Nanoseconds(sx.stx_atime),
                  (sx.stx_mask & STATX_BTIME) ? std::optional(Nanoseconds(sx.stx_btime)) : std::nullopt);
}

HostFileInfo InfoFromStat(int fd, const char* path, const struct stat& st) {
  struct statx sx {};
  int rc = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) : ::statx(AT_FDCWD, path, 0, STATX_BTIME, &sx);
  const bool born = rc == 0 && (sx.stx_mask & STATX_BTIME);
  return MakeInfo(st.st_mode, static_cast<ULONGLONG>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_atim),
                  born ? std::optional(Nanoseconds(sx.stx_btime)) : std::nullopt);
}

bool ReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

std::u16string NamePart(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The write (or read) of a new handle of `windowsPath` that the knob names, if any. Read once at the
// open: asking the machine at every write would slow every file write down.
std::optional<WriteFault> KnobFaultFor(const char* knob, std::u16string_view windowsPath) {
  std::optional<std::string> text;
  try {
    if (Machine::IsOpen()) text = Machine::Current().Knob(knob);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  std::optional<FileWriteFault> fault = ParseFileWriteFault(*text);
  if (!fault || !MatchesWildcard(fault->pattern, NamePart(windowsPath))) return std::nullopt;
  return fault->fault;
}

}  // namespace

std::optional<WriteFault> ParseWriteFault(std::string_view text) {
  auto number = [](std::string_view digits) -> std::optional<DWORD> {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    DWORD value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<DWORD>(c - '0');
    }
    return value;
  };
  const std::size_t colon = text.find(':');
  WriteFault fault;
  auto nth = number(text.substr(0, colon));
  if (!nth || *nth == 0) return std::nullopt;
  fault.nth = *nth;
  if (colon != std::string_view::npos) {
    fault.takes = number(text.substr(colon + 1));
    if (!fault.takes) return std::nullopt;
  }
  return fault;
}

std::optional<FileWriteFault> ParseFileWriteFault(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  FileWriteFault fault;
  if (!TryUtf8ToUtf16(text.substr(0, colon), fault.pattern)) return std::nullopt;
  std::optional<WriteFault> write = ParseWriteFault(text.substr(colon + 1));
  if (!write) return std::nullopt;
  fault.fault = *write;
  return fault;
}

FILETIME FileTimeFromUnixNanoseconds(long long nanoseconds) {
  long long ticks = nanoseconds / 100 + kUnixEpochAsFileTime;
  if (ticks < 0) ticks = 0;
  auto value = static_cast<ULONGLONG>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(value >> 32)};
}

long long UnixNanosecondsFromFileTime(const FILETIME& time) {
  ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Times beyond what nanoseconds since 1970 can hold are pinned to the largest one.
  constexpr ULONGLONG kMaxTicks = static_cast<ULONGLONG>(kUnixEpochAsFileTime) + 9223372036854775807ULL / 100;
  if (ticks > kMaxTicks) ticks = kMaxTicks;
  return (static_cast<long long>(ticks) - kUnixEpochAsFileTime) * 100;
}

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
  }
}

std::optional<HostFileInfo> StatHostFile(const std::filesystem::path& host) {
  // One call answers the status and the birth time together; a kernel without statx gets two.
  struct statx sx {};
  if (::statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) return InfoFromStatx(sx);
  struct stat st {};
  if (errno != ENOSYS || ::stat(host.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(host) : Win32ErrorFromErrno(errno));
    return std::nullopt;
  }
  return InfoFromStat(-1, host.c_str(), st);
}

std::optional<HostFileInfo> StatWindowsFile(std::u16string_view windowsPath) {
  // Nearly every path asked for is spelled as stored: one look at it answers. Only when nothing is
  // there are the names matched without regard to case, as CreateFileW does.
  const auto spelled = HostPathAsSpelled(windowsPath);
  if (!spelled) return std::nullopt;
  if (auto info = StatHostFile(*spelled)) return info;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return std::nullopt;
  const auto host = HostPathFromWindows(windowsPath);
  if (!host) return std::nullopt;
  if (*host == *spelled) {
    SetLastError(error);
    return std::nullopt;
  }
  return StatHostFile(*host);
}

int DuplicateFileDescriptor(HANDLE handle, DWORD* access) {
  auto file = FileFromHandle(handle);
  if (!file) return -1;
  int fd = ::fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return -1;
  }
  if (access) *access = file->access();
  return fd;
}

}  // namespace qv

using qv::FileFromHandle;

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (!lpFileName || hTemplateFile || (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) ||
      dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  namespace of = qv::open_files;
  const bool writes = of::WritesData(dwDesiredAccess);
  const bool deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  if (dwCreationDisposition == TRUNCATE_EXISTING && !writes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Deleting on close is a delete access of its own, checked against the other opens' sharing.
  const DWORD access = dwDesiredAccess | (deleteOnClose ? DELETE : 0);
  // Opening an existing file needs no look first: the open itself finds it missing, and what
  // the look would refuse (a folder, a read-only file opened to change it) is refused from the
  // opened file's own status below. Its name is tried as spelled first, and looked up without
  // regard to case only when nothing is found there.
  const bool looksFirst = dwCreationDisposition != OPEN_EXISTING;
  const std::u16string_view windowsPath(lpFileName, qv::WLen(lpFileName));
  auto host = looksFirst ? qv::HostPathFromWindows(windowsPath) : qv::HostPathAsSpelled(windowsPath);
  if (!host) return INVALID_HANDLE_VALUE;
  bool lookedUp = looksFirst;

  // Whether the file exists decides between creating and opening; another process may create,
  // replace or remove it in between, so each step that finds the file changed starts over.
  bool exists = false;
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 16) {  // the file keeps changing under us
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    exists = !looksFirst || ::stat(host->c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
      SetLastError(qv::Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    const bool truncates =
        exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
    if (exists && looksFirst) {
      if (dwCreationDisposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      if (S_ISDIR(st.st_mode) || (qv::ReadOnly(st) && (writes || truncates || deleteOnClose))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
    } else if (!exists && dwCreationDisposition == TRUNCATE_EXISTING) {
      SetLastError(qv::MissingError(*host));
      return INVALID_HANDLE_VALUE;
    }

    // The descriptor is always readable, as the sharing marks need; ReadFile still checks the access.
    int flags = O_CLOEXEC | ((writes || truncates) ? O_RDWR : O_RDONLY);
    if (!exists) flags |= O_CREAT | O_EXCL;
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    fd = ::open(host->c_str(), flags, mode);
    if (fd < 0) {
      if (!lookedUp && (errno == ENOENT || errno == ENOTDIR)) {
        const int openError = errno;
        lookedUp = true;
        auto found = qv::HostPathFromWindows(windowsPath);
        if (!found) return INVALID_HANDLE_VALUE;
        if (*found != *host) {
          host = std::move(found);
          continue;
        }
        errno = openError;
      }
      // Created by another process since the look: opened as the existing file it now is. Gone
      // since the look: looked at again.
      if ((errno == EEXIST && dwCreationDisposition != CREATE_NEW) || (errno == ENOENT && exists && looksFirst))
        continue;
      SetLastError(errno == ENOENT   ? qv::MissingError(*host)
                   : errno == EEXIST ? ERROR_FILE_EXISTS
                                     : qv::Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    const bool created = !exists;
    DWORD error = ERROR_SUCCESS;
    bool retry = false;
    {
      of::Gate gate(fd);
      // The file opened must still be the one the name leads to: one unlinked or renamed over
      // before the gate was taken is no longer anyone's file, and its marks would guard nothing.
      struct stat opened {
      }, named{};
      if (::fstat(fd, &opened) != 0 || opened.st_nlink == 0 || ::stat(host->c_str(), &named) != 0 ||
          opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        retry = true;
      } else if (!looksFirst && (S_ISDIR(opened.st_mode) || (qv::ReadOnly(opened) && (writes || deleteOnClose)))) {
        error = ERROR_ACCESS_DENIED;
        // Truncating writes the file once, so it is checked as a write even for a handle that only reads.
      } else if (DWORD conflict = of::Conflicts(fd, access | (truncates ? GENERIC_WRITE : 0), dwShareMode);
                 conflict != ERROR_SUCCESS) {
        error = conflict;
      } else if (!of::Mark(fd, access, dwShareMode)) {
        error = GetLastError();
      } else if (truncates && ::ftruncate(fd, 0) != 0) {
        error = qv::Win32ErrorFromErrno(errno);
      }
      // A file this call created and cannot hand out is not left behind, unless another open
      // already holds it (a sharing violation): that open's file keeps its name.
      if (error != ERROR_SUCCESS && error != ERROR_SHARING_VIOLATION && created) ::unlink(host->c_str());
    }
    if (retry) {
      ::close(fd);
      continue;
    }
    if (error != ERROR_SUCCESS) {
      ::close(fd);
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    break;
  }
  auto file = std::make_shared<qv::FileObject>(fd, *host, qv::KnobFaultFor(qv::kFaultWriteFileKnob, windowsPath),
                                               qv::KnobFaultFor(qv::kFaultReadFileKnob, windowsPath), access,
                                               deleteOnClose);

  HANDLE handle = qv::RegisterHandle(file);
  if (!handle) return INVALID_HANDLE_VALUE;  // the object closes itself
  const bool alwaysOnExisting =
      exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(alwaysOnExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!qv::open_files::ReadsData(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard guard(file->mutex());
  DWORD wanted = nNumberOfBytesToRead;
  const std::optional<qv::WriteFault> fault = file->FaultOfRead();
  if (fault && !fault->takes) {
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  if (fault) wanted = std::min(wanted, *fault->takes);
  DWORD total = 0;
  while (total < wanted) {
    ssize_t n = ::read(file->fd(), static_cast<BYTE*>(lpBuffer) + total, wanted - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(qv::Win32ErrorFromErrno(errno));
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!qv::open_files::WritesData(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard guard(file->mutex());
  DWORD wanted = nNumberOfBytesToWrite;
  const std::optional<qv::WriteFault> fault = file->FaultOfWrite();
  if (fault && !fault->takes) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  if (fault) wanted = std::min(wanted, *fault->takes);
  DWORD total = 0;
  BOOL ok = TRUE;
  while (total < wanted) {
    ssize_t n = ::write(file->fd(), static_cast<const BYTE*>(lpBuffer) + total, wanted - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(n < 0 ? qv::Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
      ok = FALSE;
      break;
    }
    total += static_cast<DWORD>(n);
  }
  if (ok && wanted < nNumberOfBytesToWrite) {
    SetLastError(ERROR_DISK_FULL);
    ok = FALSE;
  }
  file->RestoreKeptTimes();
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
  return ok;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (dwMoveMethod > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(file->mutex());
  off_t origin = 0;
  if (dwMoveMethod == FILE_CURRENT) {
    origin = ::lseek(file->fd(), 0, SEEK_CUR);
    // Asking where the pointer is moves nothing: the position read is the answer.
    if (liDistanceToMove.QuadPart == 0 && origin >= 0) {
      if (lpNewFilePointer) lpNewFilePointer->QuadPart = origin;
      SetLastError(NO_ERROR);
      return TRUE;
    }
  }
  if (dwMoveMethod == FILE_END) {
    struct stat st {};
    ::fstat(file->fd(), &st);
    origin = st.st_size;
  }
  long long target = 0;
  if (__builtin_add_overflow(static_cast<long long>(origin), liDistanceToMove.QuadPart, &target) || target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (::lseek(file->fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  SetLastError(NO_ERROR);
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  LARGE_INTEGER distance;
  if (lpDistanceToMoveHigh) {
    distance.LowPart = static_cast<DWORD>(lDistanceToMove);
    distance.HighPart = *lpDistanceToMoveHigh;
  } else {
    distance.QuadPart = lDistanceToMove;  // the low part alone is a signed 32-bit distance
    // Without a high part the caller can only be told a position below 4 GiB; a move past that
    // fails and leaves the pointer where it was.
    LARGE_INTEGER origin{};
    bool known = true;
    if (dwMoveMethod == FILE_CURRENT) known = SetFilePointerEx(hFile, LARGE_INTEGER{}, &origin, FILE_CURRENT);
    if (dwMoveMethod == FILE_END) known = GetFileSizeEx(hFile, &origin);
    if (known && dwMoveMethod <= FILE_END && origin.QuadPart + distance.QuadPart > 0xFFFFFFFFLL) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  LARGE_INTEGER position;
  if (!SetFilePointerEx(hFile, distance, &position, dwMoveMethod)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = position.HighPart;
  return position.LowPart;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!lpFileSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size.HighPart);
  SetLastError(NO_ERROR);
  return size.LowPart;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!qv::open_files::WritesData(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard guard(file->mutex());
  off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(file->fd(), position) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  file->RestoreKeptTimes();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!qv::open_files::WritesData(file->access())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(file->fd()) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  qv::HostFileInfo info = qv::InfoFromStat(file->fd(), nullptr, st);
  if (lpCreationTime) *lpCreationTime = info.creation;
  if (lpLastAccessTime) *lpLastAccessTime = info.lastAccess;
  if (lpLastWriteTime) *lpLastWriteTime = info.lastWrite;
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!(file->access() & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard guard(file->mutex());
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (!qv::IsZero(lpCreationTime) && !qv::IsPinning(lpCreationTime)) {
    FILETIME current = qv::InfoFromStat(file->fd(), nullptr, st).creation;
    if (current.dwLowDateTime != lpCreationTime->dwLowDateTime ||
        current.dwHighDateTime != lpCreationTime->dwHighDateTime) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
  }
  std::optional<timespec> access, write;
  if (qv::IsPinning(lpLastAccessTime)) access = st.st_atim;
  else if (!qv::IsZero(lpLastAccessTime)) access = qv::ToTimespec(*lpLastAccessTime);
  if (qv::IsPinning(lpLastWriteTime)) write = st.st_mtim;
  else if (!qv::IsZero(lpLastWriteTime)) write = qv::ToTimespec(*lpLastWriteTime);
  if (!access && !write) return TRUE;
  timespec times[2] = {access.value_or(timespec{0, UTIME_OMIT}), write.value_or(timespec{0, UTIME_OMIT})};
  if (::futimens(file->fd(), times) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  file->KeepTimes(access, write);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto host = qv::HostPathFromWindows(std::u16string_view(lpFileName, qv::WLen(lpFileName)));
  if (!host) return FALSE;
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? qv::MissingError(*host) : qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || qv::ReadOnly(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A file that an open does not share for deleting stays; the check and the unlink run under the
  // file's gate so that no open slips in between.
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  std::optional<qv::open_files::Gate> gate;
  if (fd >= 0) {
    gate.emplace(fd);
    if (DWORD conflict = qv::open_files::Conflicts(fd, DELETE, kShareAll); conflict != ERROR_SUCCESS) {
      gate.reset();
      ::close(fd);
      SetLastError(conflict);
      return FALSE;
    }
  }
  int rc = ::unlink(host->c_str());
  int error = errno;
  gate.reset();
  if (fd >= 0) ::close(fd);
  if (rc != 0) {
    SetLastError(qv::Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view path(lpPathName, qv::WLen(lpPathName));
  if (path.size() >= qv::kMaxDirectoryPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  auto host = qv::HostPathFromWindows(path);
  if (!host) return FALSE;
  if (::mkdir(host->c_str(), 0777) != 0) {
    int error = errno;
    SetLastError(error == EEXIST   ? ERROR_ALREADY_EXISTS
                 : error == ENOENT ? ERROR_PATH_NOT_FOUND
                                   : qv::Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto host = qv::HostPathFromWindows(std::u16string_view(lpPathName, qv::WLen(lpPathName)));
  if (!host) return FALSE;
  if (*host == qv::HostPathFromWindows(u"C:\\")) {  // the drive's root is not removed
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::rmdir(host->c_str()) != 0) {
    int error = errno;
    SetLastError(error == ENOENT    ? qv::MissingError(*host)
                 : error == ENOTDIR ? ERROR_DIRECTORY
                                    : qv::Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  auto info = qv::StatWindowsFile(std::u16string_view(lpFileName, qv::WLen(lpFileName)));
  return info ? info->attributes : INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwFileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto host = qv::HostPathFromWindows(std::u16string_view(lpFileName, qv::WLen(lpFileName)));
  if (!host) return FALSE;
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? qv::MissingError(*host) : qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  if (::chmod(host->c_str(), mode) != 0) {
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (!lpFileName || !lpFileInformation || fInfoLevelId != GetFileExInfoStandard) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto info = qv::StatWindowsFile(std::u16string_view(lpFileName, qv::WLen(lpFileName)));
  if (!info) return FALSE;
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  data->dwFileAttributes = info->attributes;
  data->ftCreationTime = info->creation;
  data->ftLastAccessTime = info->lastAccess;
  data->ftLastWriteTime = info->lastWrite;
  data->nFileSizeHigh = static_cast<DWORD>(info->size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(info->size & 0xFFFFFFFF);
  return TRUE;
}
