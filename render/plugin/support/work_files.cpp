#include "render/plugin/support/work_files.h"

#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/temp_files.h"

namespace {

constexpr DWORD kMaxPath = 260;

bool IsUsable(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

LONG Seek(HANDLE file, LONG offset, DWORD method) {
  if (!IsUsable(file)) return -1;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(file, distance, &position, method) || position.QuadPart > 0x7FFFFFFF) return -1;
  return static_cast<LONG>(position.QuadPart);
}

using FolderGetter = DWORD (*)(char16_t*);
constexpr FolderGetter kTempFileFolders[] = {
    [](char16_t* buffer) -> DWORD { return GetTempPathW(kMaxPath, buffer); },
    [](char16_t* buffer) -> DWORD { return GetWindowsDirectoryW(buffer, kMaxPath); },
    [](char16_t* buffer) -> DWORD { return GetSystemDirectoryW(buffer, kMaxPath); },
    [](char16_t* buffer) -> DWORD { return GetCurrentDirectoryW(kMaxPath, buffer); },
};

}  // namespace

HANDLE OpenWorkFile(LPCWSTR path, DWORD mode) {
  if (!path) return INVALID_HANDLE_VALUE;
  const DWORD access = (mode & kWorkFileReadOnly) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = (mode & kWorkFileCreateAlways) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL CloseWorkFile(HANDLE file) { return IsUsable(file) && CloseHandle(file); }

BOOL ReadWorkFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read) {
  if (read) *read = 0;
  if (!IsUsable(file) || !read || (size && !buffer)) return FALSE;
  if (size == 0) return TRUE;
  if (!ReadFile(file, buffer, size, read, nullptr)) {
    *read = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL WriteWorkFile(HANDLE file, LPCVOID data, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (!IsUsable(file) || !written || (size && !data)) return FALSE;
  if (size == 0) return TRUE;
  // A write that stops part-way (a full disk) keeps its count: those bytes are in the file, and a
  // caller that tries again must go on after them rather than write them twice.
  return WriteFile(file, data, size, written, nullptr);
}

LONG SeekWorkFile(HANDLE file, LONG offset) { return Seek(file, offset, FILE_BEGIN); }

LONG SeekWorkFileEnd(HANDLE file, LONG offset) { return Seek(file, offset, FILE_END); }

BOOL DeleteWorkFile(LPCWSTR path) { return path && DeleteFileW(path); }

BOOL CreateTempFileName(LPWSTR path, DWORD chars, LPCWSTR prefix) {
  if (!path || chars < kMaxPath) return FALSE;
  path[0] = u'\0';
  const char16_t* usedPrefix = prefix ? prefix : kWorkFilePrefix;
  for (const std::u16string& folder : TempFileFolders()) {
    if (GetTempFileNameW(folder.c_str(), usedPrefix, 0, path) != 0) return TRUE;
    path[0] = u'\0';
  }
  return FALSE;
}

std::vector<std::u16string> TempFileFolders() {
  std::vector<std::u16string> folders;
  for (FolderGetter folder : kTempFileFolders) {
    char16_t name[kMaxPath] = {};
    const DWORD length = folder(name);
    if (length == 0 || length >= kMaxPath) continue;
    std::u16string text(name, length);
    if (text.back() != u'\\') text += u'\\';
    folders.push_back(std::move(text));
  }
  return folders;
}

BOOL GlobalFreeIfSet(HGLOBAL block) {
  if (block) GlobalFree(block);
  return TRUE;
}

void GlobalFreeString(LPVOID text) {
  if (text) GlobalFree(text);
}
