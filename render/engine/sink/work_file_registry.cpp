#include "render/engine/sink/work_file_registry.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/settings/stores/doc_prop_path.h"
#include "platform/base/utf.h"
#include "platform/base/wformat.h"
#include "platform/base/wtext.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "render/plugin/support/work_files.h"

namespace {

constexpr const char16_t* kTempFileKey = u"TempFile\\";
constexpr DWORD kKeyNameChars = 256;  // the longest key name and its terminator
constexpr std::size_t kMaxPath = 260;

// Jobs of one process set the base at their start; the lock keeps a read from seeing half of it.
// The only lock of the render engine, taken on purpose: the spooler may run two jobs of a process on
// their own threads, and a torn base would register a work file under a key no clean-up looks at. It
// is held only while the base is copied, so no job ever waits on another's output.
std::mutex g_baseMutex;
char16_t g_base[kWorkFileRegistryBaseChars + 1] = u"Software\\KORVANEL\\Print Driver Data\\";

std::u16string PathFromKeyName(std::u16string_view name) {
  std::u16string path(name);
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

bool IsNameCharacter(char16_t c) {
  return c >= 0x20 && std::u16string_view(u"<>:\"|?*").find(c) == std::u16string_view::npos;
}

// A folder or file name: not empty, not "." or "..", no character a name cannot hold.
bool IsPlainPart(std::u16string_view part) {
  return !part.empty() && part != u"." && part != u".." && std::all_of(part.begin(), part.end(), IsNameCharacter);
}

// The length of a full path's root, "X:\" or "\\server\share\"; 0 when it has none ("\\?\" and
// "\\.\" name devices, not folders).
std::size_t RootLength(std::u16string_view path) {
  const bool letter = !path.empty() && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
  if (path.size() >= 3 && letter && path[1] == u':' && path[2] == u'\\') return 3;
  if (path.size() < 2 || path[0] != u'\\' || path[1] != u'\\') return 0;
  std::size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    const std::size_t end = path.find(u'\\', at);
    if (end == std::u16string_view::npos || !IsPlainPart(path.substr(at, end - at))) return 0;
    at = end + 1;
  }
  return at;
}

// A file's full path: a root and plain names after it, shorter than MAX_PATH.
bool IsFullFilePath(std::u16string_view path) {
  const std::size_t root = RootLength(path);
  if (root == 0 || root >= path.size() || path.size() >= kMaxPath) return false;
  for (std::size_t at = root; at <= path.size();) {
    const std::size_t end = std::min(path.find(u'\\', at), path.size());
    if (!IsPlainPart(path.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}

// The folders a job may have made its work files in: those this process makes them in, and the
// machine's temporary folder, where the spooler's own jobs make theirs.
std::vector<std::u16string> WorkFileFolders() {
  std::vector<std::u16string> folders = TempFileFolders();
  char16_t machineTemp[kMaxPath] = {};
  if (ExpandEnvironmentStringsForUserW(nullptr, u"%TEMP%", machineTemp, kMaxPath) && machineTemp[0] &&
      machineTemp[0] != u'%') {
    std::u16string folder(machineTemp);
    if (folder.back() != u'\\') folder += u'\\';
    folders.push_back(std::move(folder));
  }
  return folders;
}

// A name the engine's work files get: a temporary name with the work-file prefix directly in one of
// the work-file folders.
bool IsWorkFilePath(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos || !Qvpf::IsOwnTempFileName(path.substr(slash + 1), kWorkFilePrefix))
    return false;
  const std::u16string_view folder = path.substr(0, slash + 1);
  const std::vector<std::u16string> folders = WorkFileFolders();
  return std::any_of(folders.begin(), folders.end(),
                     [folder](const std::u16string& own) { return qv::EqualsNoCase(own, folder); });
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

int32_t SetWorkFileRegistryBaseOf(HANDLE printer) {
  std::u16string key;
  try {
    CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
    const char* value = nullptr;
    DWORD size = 0;
    if (!description) return -1;
    if (description->FindValue(nullptr, &value, &size, "*RegSubKey:", 0) != S_OK || !value || !*value) return 1;
    key = u"Software\\" + qv::Utf8ToUtf16(value) + u"\\";
  } catch (const std::exception&) {
    return -1;
  }
  return SetWorkFileRegistryBase(key.c_str()) ? 0 : 1;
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
    case RegisteredFileState::kForeign: return "not a work file";
    case RegisteredFileState::kInvalid: return "not a full path";
  }
  return "?";
}

RegisteredFileState ProbeRegisteredFile(const std::u16string& path) {
  if (!IsFullFilePath(path)) return RegisteredFileState::kInvalid;
  const bool workFile = IsWorkFilePath(path);
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : NO_ERROR;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return RegisteredFileState::kMissing;
  if (!workFile) return RegisteredFileState::kForeign;
  return error == NO_ERROR ? RegisteredFileState::kPresent : RegisteredFileState::kLocked;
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
    file.state = ProbeRegisteredFile(file.path);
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
    const RegisteredFileState state = ProbeRegisteredFile(path);
    // A file another job holds, one that cannot be deleted, or one that is not ours keeps its
    // registration for a later try; a name that is no path is dropped without touching anything.
    const bool gone = state == RegisteredFileState::kMissing || state == RegisteredFileState::kInvalid ||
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
    if (report) (state == RegisteredFileState::kInvalid ? report->dropped : report->removed).push_back(path);
    index = 0;
  }
  RegCloseKey(key);
  return result;
}

int32_t DeleteStaleWorkFiles() { return DeleteStaleWorkFiles(GetWorkFileRegistryBase()); }
