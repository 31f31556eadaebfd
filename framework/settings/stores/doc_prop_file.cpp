#include "framework/settings/stores/doc_prop_file.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/qv_file.h"
#include "framework/settings/stores/doc_prop_path.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/temp_files.h"
#include "platform/registry/registry.h"
#include "platform/user/window.h"

namespace Qvpf {

namespace {

constexpr DWORD kPathBuffer = 260;
constexpr DWORD kOwnerRecordSize = 8;

HWND WindowOf(DWORD value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }
DWORD ValueOf(HWND window) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window)); }

// Closes the key on every path.
class CKey {
 public:
  CKey() = default;
  CKey(const CKey&) = delete;
  CKey& operator=(const CKey&) = delete;
  ~CKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

CDocPropFile::CDocPropFile(HANDLE printer) {
  try {
    key_ = GetUserRegistryBasePath(printer) + kTempFileListKey;
  } catch (const std::exception&) {
    // A printer whose description cannot be read has no "*RegSubKey:" either.
    key_ = std::u16string(kUndefinedUserRegistryBase) + kTempFileListKey;
  }
}

const std::u16string& CDocPropFile::CreateTempFile(std::u16string& path, HWND owner) {
  path.clear();
  WCHAR folder[kPathBuffer] = {};
  const DWORD length = GetTempPathW(kPathBuffer, folder);
  if (length > 0 && length < kPathBuffer) {
    WCHAR name[kPathBuffer] = {};
    if (GetTempFileNameW(folder, kTempFilePrefix, 0, name) != 0) path = name;
  }
  if (!path.empty() && !RegisterTempFile(path, owner)) {
    // An unlisted file would never be cleaned up: it goes at once.
    DeleteFilePath(path);
    path.clear();
  }
  return path;
}

void CDocPropFile::RemoveStaleFiles() {
  std::map<std::u16string, Owner> files;
  if (!ReadRegisteredFiles(files)) return;
  for (const auto& [path, owner] : files) {
    if (!IsStale(path, owner)) continue;
    DeleteFilePath(path);
    UnregisterTempFile(path);
  }
}

bool CDocPropFile::RegisterTempFile(const std::u16string& path, HWND window) {
  HWND top = window;
  for (HWND parent = top ? GetParent(top) : nullptr; parent; parent = GetParent(parent)) top = parent;
  const DWORD record[2] = {ValueOf(top), static_cast<DWORD>(top ? GetWindowLongW(top, GWL_HINSTANCE) : 0)};
  BYTE bytes[kOwnerRecordSize];
  std::memcpy(bytes, &record[0], 4);
  std::memcpy(bytes + 4, &record[1], 4);
  CKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  return RegSetValueExW(key.Get(), path.c_str(), 0, REG_BINARY, bytes, kOwnerRecordSize) == ERROR_SUCCESS;
}

bool CDocPropFile::UnregisterTempFile(const std::u16string& path) {
  CKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_WRITE, key.Out()) != ERROR_SUCCESS) return false;
  return RegDeleteValueW(key.Get(), path.c_str()) == ERROR_SUCCESS;
}

bool CDocPropFile::ReadRegisteredFiles(std::map<std::u16string, Owner>& files) {
  files.clear();
  CKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return false;
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kPathBuffer] = {};
    DWORD length = kPathBuffer;
    const LSTATUS status = RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // A name too long for a path of ours is someone else's value: skipped, the rest still read.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  for (const auto& name : names) {
    // Only files this plug-in made can be listed: any other entry leaves the list, its file untouched.
    if (!IsOwnTempFilePath(name, kTempFilePrefix)) {
      UnregisterTempFile(name);
      continue;
    }
    if (!PathExists(name)) {
      UnregisterTempFile(name);
      continue;
    }
    // Only an 8-byte binary value is an owner record of ours.
    DWORD type = 0;
    BYTE bytes[kOwnerRecordSize] = {};
    DWORD size = kOwnerRecordSize;
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != kOwnerRecordSize)
      continue;
    Owner owner;
    std::memcpy(&owner.window, bytes, 4);
    std::memcpy(&owner.instance, bytes + 4, 4);
    files[name] = owner;
  }
  return !files.empty();
}

bool CDocPropFile::IsStale(const std::u16string& path, const Owner& owner) {
  HWND window = WindowOf(owner.window);
  if (owner.window != 0 && IsWindow(window) &&
      static_cast<DWORD>(GetWindowLongW(window, GWL_HINSTANCE)) == owner.instance)
    return false;
  WIN32_FIND_DATAW found{};
  if (!GetFileFindData(path, &found)) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // A last write in the future is never stale.
  if (now.dwHighDateTime < found.ftLastWriteTime.dwHighDateTime) return false;
  return now.dwHighDateTime - found.ftLastWriteTime.dwHighDateTime > kStaleFileAgeHigh;
}

}  // namespace Qvpf
