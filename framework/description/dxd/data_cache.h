// CDataCache: answers kept by an 8-bit key, each a {type, bytes, size} triple. The cache owns the
// bytes it keeps.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/base/win_types.h"

class CDataCache {
 public:
  CDataCache() = default;
  CDataCache(const CDataCache&) = delete;
  CDataCache& operator=(const CDataCache&) = delete;
  virtual ~CDataCache() = default;

  // True with the stored triple when the key is present; the outputs are untouched otherwise. The
  // buffer stays owned by the cache and valid until the key is set again or the cache dies.
  virtual bool Get(const std::string& key, DWORD* type, const BYTE** buffer, DWORD* size) const;
  // Keeps a copy of `size` bytes under the key, replacing an earlier entry; no buffer, no change.
  virtual void Set(const std::string& key, DWORD type, const void* buffer, DWORD size);

 private:
  struct Entry {
    DWORD type = 0;
    std::unique_ptr<BYTE[]> bytes;
    DWORD size = 0;
  };
  std::map<std::string, Entry> entries_;
};
