#include "render/engine/sink/work_file_registry.h"

#include <algorithm>
#include <mutex>

#include "platform/base/wformat.h"
#include "platform/base/wtext.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "render/plugin/support/work_files.h"

namespace {

constexpr const char16_t* kTempFileKey = u"TempFile\\";
constexpr DWORD kKeyNameChars = 256;  // the longest key name and its terminator

// Jobs of one process set the base at their start; the lock keeps a read from seeing half of it.
std::mutex g_baseMutex;
char16_t g_base[kWorkFileRegistryBaseChars + 1] = u"Software\\KORVANEL\\Print Driver Data\\";

std::u16string PathFromKeyName(std::u16string_view name) {
  std::u16string path(name);
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

RegisteredFileState Probe(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return RegisteredFileState::kPresent;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return RegisteredFileState::kMissing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED: return RegisteredFileState::kLocked;
    default: return RegisteredFileState::kInvalid;
  }
}

std::u16string DefaultValue(HKEY parent, const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char16_t text[64] = {};
  DWORD type = 0, bytes = sizeof(text) - sizeof(char16_t);
  const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(text, std::min<std::size_t>(bytes / sizeof(char16_t), qv::WLen(text)));
}

// The name of subkey `index`; false at the end (`status` tells why).
bool KeyName(HKEY key, DWORD index, std::u16string& name, LSTATUS& status) {
  char16_t buffer[kKeyNameChars] = {};
  DWORD chars = kKeyNameChars;
  status = RegEnumKeyExW(key, index, buffer, &chars, nullptr, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return false;
  name.assign(buffer, chars);
  return true;
}

}  // namespace

bool SetWorkFileRegistryBase(const char16_t* path) {
  if (!path) return false;
  const std::size_t length = qv::WLen(path);
  if (length == 0 || length > kWorkFileRegistryBaseChars) return false;
  std::lock_guard lock(g_baseMutex);
  std::copy_n(path, length, g_base);
  g_base[length] = u'\0';
  return true;
}

std::u16string GetWorkFileRegistryBase() {
  std::lock_guard lock(g_baseMutex);
  return std::u16string(g_base);
}

std::u16string WorkFileRegistrationKey(std::u16string_view base, std::u16string_view path) {
  std::u16string key(base);
  key += kTempFileKey;
  const std::size_t start = key.size();
  key += path;
  std::replace(key.begin() + static_cast<std::ptrdiff_t>(start), key.end(), u'\\', u'/');
  return key;
}

std::u16string WorkFileRegistrationTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char16_t text[32] = {};
  swprintf_s(text, 32, u"[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
  return text;
}

int32_t RegisterWorkFile(const char16_t* path) {
  if (!path || !*path) return -1;
  const std::u16string name = WorkFileRegistrationKey(GetWorkFileRegistryBase(), path);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return -1;
  const std::u16string time = WorkFileRegistrationTime();
  const LSTATUS status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(time.c_str()),
                                        static_cast<DWORD>((time.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : -1;
}

int32_t UnregisterWorkFile(const char16_t* path) {
  if (!path || !*path) return -1;
  const std::u16string name = WorkFileRegistrationKey(GetWorkFileRegistryBase(), path);
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, name.c_str()) == ERROR_SUCCESS ? 0 : -1;
}

int32_t DeleteOrRegisterWorkFile(const char16_t* path) {
  if (!path || !*path) return -1;
  if (DeleteWorkFile(path)) return 0;
  RegisterWorkFile(path);
  return -1;
}

const char* RegisteredFileStateName(RegisteredFileState state) {
  switch (state) {
    case RegisteredFileState::kPresent: return "present";
    case RegisteredFileState::kLocked: return "locked";
    case RegisteredFileState::kMissing: return "missing";
    case RegisteredFileState::kInvalid: return "not a file path";
  }
  return "?";
}

std::vector<RegisteredWorkFile> ListRegisteredWorkFiles(std::u16string_view base) {
  std::vector<RegisteredWorkFile> files;
  const std::u16string tempKey = std::u16string(base) + kTempFileKey;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, tempKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return files;
  std::u16string name;
  LSTATUS status = ERROR_SUCCESS;
  for (DWORD index = 0; KeyName(key, index, name, status) || status == ERROR_MORE_DATA; ++index) {
    if (status != ERROR_SUCCESS) continue;  // a name too long for any path
    RegisteredWorkFile file;
    file.path = PathFromKeyName(name);
    file.registered = DefaultValue(key, name);
    file.state = Probe(file.path);
    files.push_back(std::move(file));
  }
  RegCloseKey(key);
  return files;
}

int32_t DeleteStaleWorkFiles(std::u16string_view base, StaleCleanupReport* report) {
  const std::u16string tempKey = std::u16string(base) + kTempFileKey;
  HKEY key = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, tempKey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return 0;  // nothing was ever registered here
  if (opened != ERROR_SUCCESS) return -1;
  int32_t result = 0;
  std::u16string name;
  LSTATUS status = ERROR_SUCCESS;
  for (DWORD index = 0;;) {
    if (!KeyName(key, index, name, status)) {
      if (status == ERROR_MORE_DATA) {
        ++index;
        continue;
      }
      if (status != ERROR_NO_MORE_ITEMS) result = -1;
      break;
    }
    const std::u16string path = PathFromKeyName(name);
    const RegisteredFileState state = Probe(path);
    // A file another job holds, or that cannot be deleted, keeps its registration for a later try.
    const bool gone = state == RegisteredFileState::kMissing ||
                      (state == RegisteredFileState::kPresent && DeleteWorkFile(path.c_str()));
    if (!gone) {
      // The walk starts again after each removal and meets a kept one more than once.
      if (report && std::find(report->kept.begin(), report->kept.end(), path) == report->kept.end())
        report->kept.push_back(path);
      ++index;
      continue;
    }
    if (RegDeleteKeyW(key, name.c_str()) != ERROR_SUCCESS) {
      if (report) report->kept.push_back(path);
      result = -1;
      break;
    }
    if (report) report->removed.push_back(path);
    index = 0;
  }
  RegCloseKey(key);
  return result;
}

int32_t DeleteStaleWorkFiles() { return DeleteStaleWorkFiles(GetWorkFileRegistryBase()); }
