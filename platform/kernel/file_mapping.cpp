#include "platform/kernel/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/base/win_errors.h"

namespace {

constexpr ULONGLONG kAllocationGranularity = 65536;

class MappingObject : public qv::KernelObject {
 public:
  MappingObject(int fd, ULONGLONG size) : fd_(fd), size_(size) {}
  ~MappingObject() override { ::close(fd_); }
  int fd() const { return fd_; }
  ULONGLONG size() const { return size_; }

 private:
  int fd_;
  ULONGLONG size_;
};

std::mutex g_viewsMutex;
std::map<const void*, std::size_t> g_views;  // start -> length of each live view

}  // namespace

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (lpName || (flProtect & 0xFF) != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD access = 0;
  int fd = qv::DuplicateFileDescriptor(hFile, &access);
  if (fd < 0) return nullptr;
  if (!qv::open_files::ReadsData(access)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    SetLastError(qv::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
  ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (size == 0) size = fileSize;
  DWORD error = size == 0 ? ERROR_FILE_INVALID : size > fileSize ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) {
    ::close(fd);
    SetLastError(error);
    return nullptr;
  }
  HANDLE handle = qv::RegisterHandle(std::make_shared<MappingObject>(fd, size));
  if (handle) SetLastError(ERROR_SUCCESS);
  return handle;
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
  auto mapping = qv::LookupHandleAs<MappingObject>(hFileMappingObject);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (dwDesiredAccess & FILE_MAP_WRITE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= mapping->size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ULONGLONG length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : mapping->size() - offset;
  if (length > mapping->size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Copy the bytes in; what the file no longer holds (it shrank since) reads as zeros.
  ULONGLONG done = 0;
  while (done < length) {
    ssize_t n =
        ::pread(mapping->fd(), static_cast<BYTE*>(view) + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<ULONGLONG>(n);
  }
  ::mprotect(view, length, PROT_READ);
  std::lock_guard guard(g_viewsMutex);
  g_views.emplace(view, length);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::lock_guard guard(g_viewsMutex);
  auto it = g_views.find(lpBaseAddress);
  if (it == g_views.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  ::munmap(const_cast<void*>(it->first), it->second);
  g_views.erase(it);
  return TRUE;
}
