// CDXDSingleton: the process's one loaded device description. The first request builds it from
// the printer's description files, from the packed cache file when its key matches the files, by
// parsing them otherwise (and then writing the cache file); every later request gets the same one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_file_info.h"
#include "platform/base/win_types.h"

class CDXDSingleton {
 public:
  // The one instance, created on first use under the description-cache lock.
  static CDXDSingleton* GetInstance();

  // Deletes the description under the description-cache lock.
  virtual ~CDXDSingleton();
  // The process's description, loaded on the first call. Load errors propagate as
  // std::invalid_argument and leave the singleton empty, so that the next call tries again.
  virtual CDeviceDescription_PlugIn* GetDescription(HANDLE printer);
  // The key over the directory entries of the description files and `extraPath` (the ".cfg"),
  // followed by the entries of the files the description files include, so that an edited included
  // file is not served from a cache file made before the edit.
  DWORD ComputeCacheKey(const CDxdFileInfo& files, const std::u16string& extraPath,
                        const std::vector<std::u16string>& includedPaths);

 private:
  CDXDSingleton() = default;
  CDXDSingleton(const CDXDSingleton&) = delete;
  CDXDSingleton& operator=(const CDXDSingleton&) = delete;
  std::unique_ptr<CDeviceDescription_PlugIn> Load(HANDLE printer);

  std::unique_ptr<CDeviceDescription_PlugIn> description_;
  HANDLE printer_ = nullptr;
};

namespace Qvpf {

// The process-wide description-cache lock; it guards the singleton's creation, the load and the
// destruction of the description.
CCriticalSection2& DescriptionCacheLock();

// Destroys the singleton and its description, as unloading the plug-in does. Tests and tools call
// it to make the next request load again.
void ResetDescriptionCacheForTest();

// How many description sets this process has parsed (loads from a cache file do not count).
unsigned DescriptionParseCount();

// "Software\<*RegSubKey: value>", or "Software\Undefined\Print Driver Data" without that entry: the
// per-user registry base of the process's description.
std::u16string GetUserRegistryBasePath(HANDLE printer);

}  // namespace Qvpf
