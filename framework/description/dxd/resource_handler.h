// Resource libraries: the texts, bitmaps, icons and dialog templates of the user interface live in
// resource libraries that the device description names. Each library is loaded once per process
// into one shared cache; resource handlers ask the cache for modules and load strings from them.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "platform/base/win_types.h"

class CDeviceDescription_PlugIn;

class IResourceHandler {
 public:
  virtual ~IResourceHandler() = default;
  // The first library of the comma-separated list that loads and, when `id` is not 0, holds a
  // resource of that id and type; none when no library does.
  virtual HMODULE GetModule(const std::u16string& libraries, UINT id, LPCWSTR type) = 0;
  // Replaces the folder of the shared cache; the last one set wins for every handler.
  virtual void SetFolder(const std::u16string& folder) = 0;
  // A string from the description's default string libraries.
  virtual bool LoadString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) = 0;
  // A string from the first library of the list that has it; false and `text` untouched otherwise.
  virtual bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) = 0;
};

// The process-wide library cache: the folder libraries are loaded from and a map from library
// name to module, where a library that failed to load is kept as none and not tried again.
class CResourceAccess {
 public:
  // The one instance, created on first use under the resource lock.
  static CResourceAccess& Instance();
  // Frees every loaded library and forgets the cache and the default library lists, as unloading
  // the plug-in does. Tests call it between cases.
  static void Unload();

  virtual ~CResourceAccess();
  void SetFolder(const std::u16string& folder);
  // The module of one library name (already trimmed), loading it on first request.
  HMODULE GetModule(const std::u16string& name);
  // How many times a library file was actually loaded since the cache was made.
  std::size_t LoadCount() const;

 private:
  CResourceAccess() = default;
  CResourceAccess(const CResourceAccess&) = delete;
  CResourceAccess& operator=(const CResourceAccess&) = delete;

  std::u16string folder_;
  std::map<std::u16string, HMODULE> modules_;
  std::size_t loadCount_ = 0;
};

class CResourceHandler : public IResourceHandler {
 public:
  // `folder` is the description's folder, ending in '\'.
  explicit CResourceHandler(const std::u16string& folder);
  ~CResourceHandler() override = default;

  HMODULE GetModule(const std::u16string& libraries, UINT id, LPCWSTR type) override;
  void SetFolder(const std::u16string& folder) override;
  bool LoadString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) override;
  bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) override;

 private:
  CResourceAccess& cache_;
  std::u16string libraries_;
};

namespace Qvpf {

// The description's default library list of a kind: "String" from "*DefaultStringDLL:", "Layout"
// from "*DefaultLayoutDLL:". Each kind is resolved once per description and kept for it, so that a
// process serving printers of two descriptions gives each its own libraries.
bool GetDefaultResourceDll(CDeviceDescription_PlugIn* description, const std::u16string& kind,
                           std::u16string& libraries);

}  // namespace Qvpf
