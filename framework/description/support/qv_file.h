// CQvFile: a thin owner of one Win32 file handle, and the small file-system queries the framework
// makes by path. Every call goes through the platform's Windows-shaped file functions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"

struct WIN32_FIND_DATAW;

class CQvFile {
 public:
  // Open mode 1 creates or truncates the file for writing; every other mode opens it for reading.
  static constexpr int kModeRead = 0;
  static constexpr int kModeWrite = 1;

  CQvFile() = default;
  CQvFile(const CQvFile&) = delete;
  CQvFile& operator=(const CQvFile&) = delete;

  // Closes an open handle.
  virtual ~CQvFile();
  // Closes an open handle first; true when a handle was obtained.
  virtual bool Open(const std::u16string& path, int mode);
  // The CloseHandle result; 0 when nothing was open.
  virtual BOOL Close();
  // The next byte (0 to 255), or -1 when nothing could be read.
  virtual int ReadByte();
  // Bytes transferred; 0 on failure or without a handle.
  virtual DWORD Read(void* buffer, DWORD count);
  virtual DWORD Write(const void* buffer, DWORD count);
  // True without a handle, at the end of the file, or when the position cannot be restored.
  virtual bool AtEnd();
  // The file's size (0 without a handle); the position is left where it was.
  virtual DWORD GetSize();

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 protected:
  // For the file kinds that seek or need the whole 64-bit size.
  HANDLE GetHandle() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

namespace Qvpf {

// FindFirstFileW then FindClose; true when the path exists.
bool GetFileFindData(const std::u16string& path, WIN32_FIND_DATAW* data);
bool PathExists(const std::u16string& path);
// The low 32 bits of the file's size; 0 for a missing file.
DWORD GetFileSizeByName(const std::u16string& path);
// DeleteFileW; the result is ignored.
void DeleteFilePath(const std::u16string& path);

}  // namespace Qvpf
