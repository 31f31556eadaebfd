/*
 * Builds the full path of an outside library from the folder of the module set by
 * SetOutsideLibraryModule, or of the module holding this code when none is set. A failure at any
 * step gives an empty string.
 */
#include "ui/controls/outside/outside_library_path.h"

#include <atomic>

#include "platform/kernel/modules.h"
#include "platform/kernel/win_path.h"

namespace Qvpf {
namespace {

std::atomic<HMODULE> g_module{nullptr};

HMODULE OwnModule() {
  if (HMODULE set = g_module.load()) return set;
  // The address of a function compiled into this code identifies the module that holds it.
  return qv::ModuleFromAddress(reinterpret_cast<const void*>(&OutsideLibraryPath));
}

}  // namespace

void SetOutsideLibraryModule(HMODULE module) { g_module.store(module); }

std::u16string OutsideLibraryPath(std::u16string_view fileName) {
  if (fileName.empty()) return {};
  const HMODULE module = OwnModule();
  if (!module) return {};
  WCHAR path[qv::kMaxPath] = {};
  const DWORD length = GetModuleFileNameW(module, path, qv::kMaxPath);
  // A cut path answers the buffer's size.
  if (length == 0 || length >= qv::kMaxPath) return {};
  const std::u16string_view own(path, length);
  const std::size_t slash = own.rfind(u'\\');
  if (slash == std::u16string_view::npos) return {};
  // The backslash is kept: C:\qv\q.dll with qvdh.dll gives C:\qv\qvdh.dll.
  std::u16string result(own.substr(0, slash + 1));
  result += fileName;
  if (result.size() >= qv::kMaxPath) return {};
  return result;
}

}  // namespace Qvpf
