#include "framework/description/dxd/data_cache.h"

#include <cstring>

bool CDataCache::Get(const std::string& key, DWORD* type, const BYTE** buffer, DWORD* size) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  if (type) *type = found->second.type;
  if (buffer) *buffer = found->second.bytes.get();
  if (size) *size = found->second.size;
  return true;
}

void CDataCache::Set(const std::string& key, DWORD type, const void* buffer, DWORD size) {
  if (!buffer) return;
  Entry entry;
  entry.type = type;
  entry.bytes = std::make_unique<BYTE[]>(size ? size : 1);
  if (size) std::memcpy(entry.bytes.get(), buffer, size);
  entry.size = size;
  entries_[key] = std::move(entry);
}
