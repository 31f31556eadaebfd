#include "framework/description/support/qv_file.h"

#include "platform/kernel/files.h"
#include "platform/kernel/find_file.h"

CQvFile::~CQvFile() { Close(); }

bool CQvFile::Open(const std::u16string& path, int mode) {
  Close();
  if (mode == kModeWrite) {
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  } else {
    handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_READONLY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  return IsOpen();
}

BOOL CQvFile::Close() {
  if (!IsOpen()) return 0;
  const BOOL closed = CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  return closed;
}

int CQvFile::ReadByte() {
  unsigned char byte = 0;
  return Read(&byte, 1) == 1 ? byte : -1;
}

DWORD CQvFile::Read(void* buffer, DWORD count) {
  if (!IsOpen() || !buffer) return 0;
  DWORD done = 0;
  if (!ReadFile(handle_, buffer, count, &done, nullptr)) return 0;
  return done;
}

DWORD CQvFile::Write(const void* buffer, DWORD count) {
  if (!IsOpen() || !buffer) return 0;
  DWORD done = 0;
  if (!WriteFile(handle_, buffer, count, &done, nullptr)) return 0;
  return done;
}

bool CQvFile::AtEnd() {
  if (!IsOpen()) return true;
  const DWORD position = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
  const DWORD end = SetFilePointer(handle_, 0, nullptr, FILE_END);
  if (position == INVALID_SET_FILE_POINTER || end == INVALID_SET_FILE_POINTER) return true;
  if (SetFilePointer(handle_, static_cast<LONG>(position), nullptr, FILE_BEGIN) != position) return true;
  return position == end;
}

DWORD CQvFile::GetSize() {
  if (!IsOpen()) return 0;
  // Asking the size leaves the file pointer where it is.
  const DWORD size = GetFileSize(handle_, nullptr);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

bool Qvpf::GetFileFindData(const std::u16string& path, WIN32_FIND_DATAW* data) {
  WIN32_FIND_DATAW local{};
  const HANDLE find = FindFirstFileW(path.c_str(), data ? data : &local);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

bool Qvpf::PathExists(const std::u16string& path) { return GetFileFindData(path, nullptr); }

DWORD Qvpf::GetFileSizeByName(const std::u16string& path) {
  WIN32_FIND_DATAW data{};
  return GetFileFindData(path, &data) ? data.nFileSizeLow : 0;
}

void Qvpf::DeleteFilePath(const std::u16string& path) { DeleteFileW(path.c_str()); }
