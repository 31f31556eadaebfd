#include "ui/docevents/jobdata/dorrik_loader.h"

#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "framework/description/support/plugin_act_ctx.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"
#include "platform/user/debug_output.h"

namespace Qvpf {

namespace {

using namespace qv::outside;

// A path buffer's size in characters, terminator included: a folder value or a library path holds
// one character fewer.
constexpr DWORD kMaxInstallPathChars = 260;

// The live handles: a handle is trusted only while the loader made it and has not released it.
std::mutex g_liveLock;
std::set<const DorrikDll*>& LiveHandles() {
  static std::set<const DorrikDll*> live;
  return live;
}

void SilentLog(LPCWSTR) {}

// The REG_SZ value of one try; false for any other type, a missing key or value, or a value that
// does not fit kMaxInstallPathChars characters with its terminator.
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

void Trace(const std::u16string& text) { OutputDebugStringW(text.c_str()); }

// The entry point called `name` ("Dorrik_" + short name, with "W" for the wide ones); a missing one
// is traced by its short name and fails the load.
template <class Proc>
void Lookup(HMODULE module, const char* name, const char16_t* shortName, Proc& proc) {
  proc = reinterpret_cast<Proc>(GetProcAddress(module, name));
  if (proc) return;
  Trace(u"DorrikDll::DorrikDll: GetProcAddress(" + std::u16string(shortName) + u") failed");
  throw DorrikDll::Error{DorrikDll::kLoadFailed};
}

// Every entry point, in the library's order; Error 2 at the first one missing.
void LookupEntries(DorrikDll& dll) {
  Lookup(dll.module, "Dorrik_SetLogMethodW", u"SetLogMethod", dll.setLogMethod);
  Lookup(dll.module, "Dorrik_Init", u"Init", dll.init);
  Lookup(dll.module, "Dorrik_Uninit", u"Uninit", dll.uninit);
  Lookup(dll.module, "Dorrik_GetClientIdW", u"GetClientId", dll.getClientId);
  Lookup(dll.module, "Dorrik_GetJobIdW", u"GetJobId", dll.getJobId);
  Lookup(dll.module, "Dorrik_SetW", u"Set", dll.set);
  Lookup(dll.module, "Dorrik_Send", u"Send", dll.send);
}

// The library of `monitor` loaded, its entry points found and its log set; Error 1 or 2.
std::unique_ptr<DorrikDll> LoadLibraryOf(DWORD monitor) {
  std::u16string folder;
  if (!DorrikInstallFolder(monitor, folder)) {
    Trace(u"DorrikDll::GetInstallDir: failed");
    throw DorrikDll::Error{DorrikDll::kNoInstallFolder};
  }
  const std::u16string path = folder + kMonitorLibrary;
  if (path.size() >= kMaxInstallPathChars) {
    Trace(u"DorrikDll::DorrikDll: _tmakepath_s() failed");
    throw DorrikDll::Error{DorrikDll::kLoadFailed};
  }
  auto dll = std::make_unique<DorrikDll>();
  dll->monitor = monitor;
  {
    // The library, and what it loads in turn, see the plug-in's common controls.
    CModuleActCtxScope activation(GetPluginModule());
    dll->module = LoadLibraryW(path.c_str());
  }
  if (!dll->module) {
    Trace(u"DorrikDll::DorrikDll: LoadLibrary() failed");
    throw DorrikDll::Error{DorrikDll::kLoadFailed};
  }
  try {
    LookupEntries(*dll);
  } catch (const DorrikDll::Error&) {
    FreeLibrary(dll->module);
    Trace(u"DorrikDll::DorrikDll: failed");
    throw;
  }
  dll->setLogMethod(&SilentLog);
  return dll;
}

// Runs one loader function: its name traced on entry, and with " failed" when it threw; then
// `failure` is answered.
template <class Result, class Body>
Result Guarded(const char16_t* name, Result failure, Body body) {
  Trace(name);
  try {
    return body();
  } catch (const DorrikDll::Error&) {
  } catch (const std::bad_alloc&) {
  }
  Trace(std::u16string(name) + u" failed");
  return failure;
}

// The live object behind the handle; Error 5 otherwise. The caller holds g_liveLock.
DorrikDll* FindLive(HANDLE handle) {
  auto* dll = static_cast<DorrikDll*>(handle);
  if (!dll || !LiveHandles().count(dll) || dll->size != kDorrikDllMark || !dll->module)
    throw DorrikDll::Error{DorrikDll::kInvalidHandle};
  return dll;
}

// The live object behind the handle, no longer live: checking and taking it are one step, so two
// releases of one handle cannot both get it.
std::unique_ptr<DorrikDll> TakeLive(HANDLE handle) {
  std::lock_guard lock(g_liveLock);
  DorrikDll* dll = FindLive(handle);
  LiveHandles().erase(dll);
  return std::unique_ptr<DorrikDll>(dll);
}

}  // namespace

DorrikDll* DorrikDll::Get(HANDLE handle) {
  std::lock_guard lock(g_liveLock);
  return FindLive(handle);
}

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
  return Guarded<HANDLE>(u"DorrikLoader_Init", nullptr, [&]() -> HANDLE {
    std::unique_ptr<DorrikDll> dll = LoadLibraryOf(monitor);
    dll->context = dll->init(monitor);
    if (dll->context == 0) {
      FreeLibrary(dll->module);
      throw DorrikDll::Error{DorrikDll::kInitFailed};
    }
    std::lock_guard lock(g_liveLock);
    LiveHandles().insert(dll.get());
    return dll.release();
  });
}

bool DorrikLoader_Uninit(HANDLE handle) {
  if (!handle) return true;
  return Guarded(u"DorrikLoader_Uninit", false, [&] {
    std::unique_ptr<DorrikDll> owned = TakeLive(handle);
    // The library goes and the handle with it even when it could not stop its context.
    const bool stopped = owned->uninit(owned->context) != FALSE;
    FreeLibrary(owned->module);
    if (!stopped) throw DorrikDll::Error{DorrikDll::kUninitFailed};
    return true;
  });
}

LPCWSTR DorrikLoader_GetClientId(HANDLE handle) {
  return Guarded<LPCWSTR>(u"DorrikLoader_GetClientId", nullptr, [&] {
    DorrikDll* dll = DorrikDll::Get(handle);
    LPCWSTR id = dll->getClientId(dll->context);
    if (!id) throw DorrikDll::Error{DorrikDll::kNoClientId};
    return id;
  });
}

bool DorrikLoader_GetJobId(HANDLE handle, LPWSTR buffer, DWORD size) {
  return Guarded(u"DorrikLoader_GetJobId", false, [&] {
    DorrikDll* dll = DorrikDll::Get(handle);
    if (!dll->getJobId(dll->context, buffer, size)) throw DorrikDll::Error{DorrikDll::kGetJobIdFailed};
    return true;
  });
}

bool DorrikLoader_Set(HANDLE handle, const BYTE* recordA) {
  if (!recordA) {
    Trace(u"DorrikLoader_Set: info is null");
    return false;
  }
  return Guarded(u"DorrikLoader_Set", false, [&] {
    DorrikDll* dll = DorrikDll::Get(handle);
    if (!dll->set(dll->context, recordA)) throw DorrikDll::Error{DorrikDll::kSetFailed};
    return true;
  });
}

bool DorrikLoader_Send(HANDLE handle) {
  return Guarded(u"DorrikLoader_Send", false, [&] {
    DorrikDll* dll = DorrikDll::Get(handle);
    if (!dll->send(dll->context)) throw DorrikDll::Error{DorrikDll::kSendFailed};
    return true;
  });
}

bool IsDorrikAvailable() {
  HANDLE handle = DorrikLoader_Init(kDorrikTallyglassMonitor);
  if (!handle) return false;
  DorrikLoader_Uninit(handle);
  return true;
}

}  // namespace Qvpf
