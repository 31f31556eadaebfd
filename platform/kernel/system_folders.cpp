#include "platform/kernel/system_folders.h"

#include <algorithm>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/win_path.h"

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

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) { return CopyOut(u"C:\\", lpBuffer, nBufferLength); }

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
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
