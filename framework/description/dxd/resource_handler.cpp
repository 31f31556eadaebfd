#include "framework/description/dxd/resource_handler.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_access.h"
#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"

using Qvpf::GetDefaultResourceDll;

namespace {

constexpr int kStringBufferLength = 8192;

// A process-wide critical section that lives as long as the plug-in.
using ProcessLock = CCriticalSection2;

class Hold {
 public:
  explicit Hold(ProcessLock& lock) : lock_(lock) { lock_.Enter(); }
  ~Hold() { lock_.Leave(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  ProcessLock& lock_;
};

// Guards the cache's creation, its folder and its map.
ProcessLock& ResourceLock() {
  static ProcessLock lock;
  return lock;
}

// Guards the two default library lists, so concurrent first users resolve them one at a time.
ProcessLock& DefaultListLock() {
  static ProcessLock lock;
  return lock;
}

CResourceAccess* g_access = nullptr;
// The resolved default lists of each description, by its instance id (never reused, so a description
// at the address of a freed one does not get its answers).
struct DefaultLists {
  std::u16string string;
  std::u16string layout;
};
std::map<std::uint64_t, DefaultLists> g_defaultLists;

// The names of a comma-separated library list, each trimmed of spaces; all-blank names drop out.
std::vector<std::u16string> SplitLibraryList(const std::u16string& libraries) {
  std::vector<std::u16string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = libraries.find(u',', start);
    const size_t end = comma == std::u16string::npos ? libraries.size() : comma;
    size_t first = start;
    size_t last = end;
    while (first < last && libraries[first] == u' ') ++first;
    while (last > first && libraries[last - 1] == u' ') --last;
    if (last > first) names.push_back(libraries.substr(first, last - first));
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  return names;
}

// The first top-level value of the keyword names an option of "RESDLL"; that option's "*Name:" is
// the library list.
bool ResolveDefaultResourceDll(CDeviceDescription_PlugIn* description, const char* keyword, std::u16string& libraries) {
  CDXDAccess access(description);
  std::string option;
  if (!access.FindValue(nullptr, keyword, 0, option)) return false;
  DxdNodeHandle feature{};
  if (!access.FindNodeByValue(nullptr, "*Feature:", "RESDLL", &feature)) return false;
  DxdNodeHandle optionNode{};
  if (!access.FindNodeByValue(&feature, "*Option:", option, &optionNode)) return false;
  std::string name;
  if (!access.FindValue(&optionNode, "*Name:", 0, name)) return false;
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(name, wide) || wide.empty()) return false;
  libraries = std::move(wide);
  return true;
}

bool GetDefaultResourceDllName(CDeviceDescription_PlugIn* description, const char* keyword,
                               std::u16string DefaultLists::*kind, std::u16string& libraries) {
  Hold hold(DefaultListLock());
  std::u16string& resolved = g_defaultLists[description->InstanceId()].*kind;
  if (resolved.empty() && !ResolveDefaultResourceDll(description, keyword, resolved)) return false;
  libraries = resolved;
  return true;
}

}  // namespace

CResourceAccess& CResourceAccess::Instance() {
  Hold hold(ResourceLock());
  if (!g_access) g_access = new CResourceAccess();
  return *g_access;
}

void CResourceAccess::Unload() {
  {
    Hold hold(ResourceLock());
    delete g_access;
    g_access = nullptr;
  }
  Hold hold(DefaultListLock());
  g_defaultLists.clear();
}

CResourceAccess::~CResourceAccess() {
  for (auto& [name, module] : modules_) {
    if (module) FreeLibrary(module);
  }
  modules_.clear();
}

void CResourceAccess::SetFolder(const std::u16string& folder) {
  Hold hold(ResourceLock());
  folder_ = folder;
}

HMODULE CResourceAccess::GetModule(const std::u16string& name) {
  Hold hold(ResourceLock());
  const auto found = modules_.find(name);
  if (found != modules_.end()) return found->second;
  std::u16string path = folder_;
  if (!path.empty() && path.back() != u'\\') path.push_back(u'\\');
  path += name;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ++loadCount_;
  modules_.emplace(name, module);
  return module;
}

std::size_t CResourceAccess::LoadCount() const {
  Hold hold(ResourceLock());
  return loadCount_;
}

CResourceHandler::CResourceHandler(const std::u16string& folder) : cache_(CResourceAccess::Instance()) {
  SetFolder(folder);
}

void CResourceHandler::SetFolder(const std::u16string& folder) { cache_.SetFolder(folder); }

HMODULE CResourceHandler::GetModule(const std::u16string& libraries, UINT id, LPCWSTR type) {
  for (const auto& name : SplitLibraryList(libraries)) {
    HMODULE module = cache_.GetModule(name);
    if (!module) continue;
    if (id == 0 || FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), type)) return module;
  }
  return nullptr;
}

bool CResourceHandler::LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) {
  std::unique_ptr<WCHAR[]> buffer;
  for (const auto& name : SplitLibraryList(libraries)) {
    HMODULE module = cache_.GetModule(name);
    if (!module) continue;
    if (!buffer) buffer = std::make_unique<WCHAR[]>(kStringBufferLength);
    const int length = LoadStringW(module, id, buffer.get(), kStringBufferLength);
    if (length > 0) {
      text.assign(buffer.get(), static_cast<size_t>(length));
      return true;
    }
  }
  return false;
}

bool CResourceHandler::LoadString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) {
  if (libraries_.empty() && !GetDefaultResourceDll(description, u"String", libraries_)) return false;
  return LoadStringFromDlls(libraries_, id, text);
}

bool Qvpf::GetDefaultResourceDll(CDeviceDescription_PlugIn* description, const std::u16string& kind,
                                 std::u16string& libraries) {
  if (!description) return false;
  if (kind == u"String") {
    return GetDefaultResourceDllName(description, "*DefaultStringDLL:", &DefaultLists::string, libraries);
  }
  if (kind == u"Layout") {
    return GetDefaultResourceDllName(description, "*DefaultLayoutDLL:", &DefaultLists::layout, libraries);
  }
  return false;
}
