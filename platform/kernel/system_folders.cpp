#include "platform/kernel/system_folders.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_files.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"

namespace {

DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(u"C:\\Windows", lpBuffer, uSize); }

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(u"C:\\Windows\\System32", lpBuffer, uSize); }

namespace {

// The current folder belongs to the process and to the machine it was set on: a fresh machine
// starts at the drive root again.
struct CurrentFolder {
  std::mutex mutex;
  unsigned generation = 0;
  std::u16string folder;
};

CurrentFolder& TheCurrentFolder() {
  static CurrentFolder current;
  return current;
}

unsigned MachineGeneration() { return qv::Machine::IsOpen() ? qv::Machine::Current().Generation() : 0; }

}  // namespace

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  auto& current = TheCurrentFolder();
  std::u16string folder;
  {
    std::lock_guard lock(current.mutex);
    if (current.generation == MachineGeneration() && !current.folder.empty()) folder = current.folder;
  }
  return CopyOut(folder.empty() ? u"C:\\" : folder, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName || !*lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string folder(lpPathName);
  while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  if (folder.size() + 1 >= qv::kMaxPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  auto host = qv::HostPathFromWindows(folder);
  if (!host) return FALSE;
  auto info = qv::StatHostFile(*host);
  if (!info) return FALSE;
  if (!(info->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  folder = qv::WindowsPathFromHost(*host).value_or(folder);
  if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
  auto& current = TheCurrentFolder();
  std::lock_guard lock(current.mutex);
  current.generation = MachineGeneration();
  current.folder = folder;
  return TRUE;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  if (auto fault = qv::ReadKnob(qv::knob::kFaultTempPath); fault && *fault == "1") {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::u16string folder;
  for (const char16_t* name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
    if (auto value = qv::EnvironmentVariable(name)) {
      folder = *value;
      break;
    }
  }
  if (folder.empty()) folder = u"C:\\Windows";
  if (folder.back() != u'\\') folder += u'\\';
  return CopyOut(folder, lpBuffer, nBufferLength);
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE hToken, DWORD, LPWSTR pszPath) {
  if (!pszPath || hToken) return E_INVALIDARG;
  std::u16string folder;
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL: folder = qv::UserProfileFolder() + u"\\Documents"; break;
    case CSIDL_COMMON_DOCUMENTS:
      qv::UserProfileFolder();  // makes the profiles, the public one included
      folder = u"C:\\Users\\Public\\Documents";
      break;
    default: pszPath[0] = 0; return E_INVALIDARG;
  }
  if (folder.size() >= qv::kMaxPath) {
    pszPath[0] = 0;
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  std::copy(folder.begin(), folder.end(), pszPath);
  pszPath[folder.size()] = 0;
  return S_OK;
}
