#include "ui/docevents/jobdata/dorrik_loader.h"

#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"

namespace Qvpf {

namespace {

using namespace qv::outside;

// Characters a folder value may hold, and a library path may have.
constexpr DWORD kMaxInstallPathChars = 260;

// The live handles: a handle is trusted only while the loader made it and has not released it.
std::mutex g_liveLock;
std::set<const DorrikDll*>& LiveHandles() {
  static std::set<const DorrikDll*> live;
  return live;
}

void SilentLog(LPCWSTR) {}

// The REG_SZ value of one try; false for any other type, a missing key or value, or a value that
// does not fit kMaxInstallPathChars characters.
bool ReadFolderValue(HKEY root, REGSAM access, const char16_t* key, const char16_t* value, std::u16string& text) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, access, &opened) != ERROR_SUCCESS) return false;
  char16_t buffer[kMaxInstallPathChars + 1] = {};
  DWORD type = REG_NONE;
  DWORD bytes = kMaxInstallPathChars * sizeof(char16_t);
  const LSTATUS status =
      RegQueryValueExW(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  text.assign(buffer, bytes / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  // Stored text may carry a NUL inside; the path ends there.
  text = text.c_str();
  return !text.empty();
}

// The folder a stored path stands for: a folder as it is, a file's own folder; false when the path
// names nothing.
bool FolderOf(const std::u16string& path, std::u16string& folder) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    folder = path;
  } else {
    const auto slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos) return false;
    folder = path.substr(0, slash + 1);
  }
  if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  return true;
}

template <class Proc>
bool Lookup(HMODULE module, const char* name, Proc& proc) {
  proc = reinterpret_cast<Proc>(GetProcAddress(module, name));
  return proc != nullptr;
}

// Every entry point, in the library's order; false at the first one missing.
bool LookupEntries(DorrikDll& dll) {
  return Lookup(dll.module, "Dorrik_SetLogMethodW", dll.setLogMethod) && Lookup(dll.module, "Dorrik_Init", dll.init) &&
         Lookup(dll.module, "Dorrik_Uninit", dll.uninit) &&
         Lookup(dll.module, "Dorrik_GetClientIdW", dll.getClientId) &&
         Lookup(dll.module, "Dorrik_GetJobIdW", dll.getJobId) && Lookup(dll.module, "Dorrik_SetW", dll.set) &&
         Lookup(dll.module, "Dorrik_Send", dll.send);
}

}  // namespace

bool DorrikInstallFolder(DWORD monitor, std::u16string& folder) {
  if (monitor > kDorrikTallyglassMonitor) return false;
  const char16_t* key = monitor == kDorrikTallyglassMonitor ? kTallyglassKey : kRelayfortKey;
  const char16_t* value = monitor == kDorrikTallyglassMonitor ? kTallyglassValue : kRelayfortValue;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (REGSAM access : {KEY_READ, KEY_READ | KEY_WOW64_64KEY}) {
      std::u16string path;
      if (ReadFolderValue(root, access, key, value, path) && FolderOf(path, folder)) return true;
    }
  }
  return false;
}

HANDLE DorrikLoader_Init(DWORD monitor) {
  try {
    std::u16string folder;
    if (!DorrikInstallFolder(monitor, folder)) return nullptr;
    const std::u16string path = folder + kMonitorLibrary;
    if (path.size() > kMaxInstallPathChars) return nullptr;
    auto dll = std::make_unique<DorrikDll>();
    dll->monitor = monitor;
    dll->module = LoadLibraryW(path.c_str());
    if (!dll->module) return nullptr;
    if (!LookupEntries(*dll)) {
      FreeLibrary(dll->module);
      return nullptr;
    }
    dll->setLogMethod(&SilentLog);
    dll->context = dll->init(monitor);
    if (dll->context == 0) {
      FreeLibrary(dll->module);
      return nullptr;
    }
    std::lock_guard lock(g_liveLock);
    LiveHandles().insert(dll.get());
    return dll.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DorrikLoader_Uninit(HANDLE handle) {
  auto* dll = static_cast<DorrikDll*>(handle);
  {
    std::lock_guard lock(g_liveLock);
    if (!dll || !LiveHandles().erase(dll)) return;
  }
  std::unique_ptr<DorrikDll> owned(dll);
  if (owned->size != kDorrikDllMark || !owned->module) return;
  owned->uninit(owned->context);
  FreeLibrary(owned->module);
}

bool IsDorrikAvailable() {
  HANDLE handle = DorrikLoader_Init(kDorrikTallyglassMonitor);
  if (!handle) return false;
  DorrikLoader_Uninit(handle);
  return true;
}

}  // namespace Qvpf
