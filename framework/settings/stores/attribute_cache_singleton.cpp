#include "framework/settings/stores/attribute_cache_singleton.h"

#include <cstring>

namespace Qvpf {

CAttributeCache_Singleton& CAttributeCache_Singleton::GetInstance() {
  // Made on first use and destroyed at process exit.
  static CAttributeCache_Singleton instance;
  return instance;
}

int CAttributeCache_Singleton::MapIndex(const char* keyword) {
  if (!keyword) return -1;
  static const char* const kKeywords[] = {"*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:", "*PPDKeywordMap:",
                                          "*InputType:",   "*Security:",    "*DataType:",      "*FeatureProperty:"};
  // Each keyword map has a map of its own: a feature may map to both core drivers, and the host
  // known to the process can change from "not yet known" to Unidrv.
  for (std::size_t i = 0; i < std::size(kKeywords); ++i)
    if (std::strcmp(kKeywords[i], keyword) == 0) return static_cast<int>(i);
  return -1;
}

bool CAttributeCache_Singleton::IsCachedKeyword(const char* keyword) { return MapIndex(keyword) >= 0; }

void CAttributeCache_Singleton::Put(const CDeviceDescription_PlugIn* description, const DxdNodeHandle& node,
                                    const char* keyword, const char* text) {
  const int index = MapIndex(keyword);
  if (index < 0 || !description || !text) return;
  std::lock_guard lock(mutex_);
  maps_[index].try_emplace(Key{description->InstanceId(), node.index}, text);
}

const char* CAttributeCache_Singleton::Get(const CDeviceDescription_PlugIn* description, const DxdNodeHandle& node,
                                           const char* keyword) {
  const int index = MapIndex(keyword);
  if (index < 0 || !description) return nullptr;
  std::lock_guard lock(mutex_);
  auto it = maps_[index].find(Key{description->InstanceId(), node.index});
  return it == maps_[index].end() ? nullptr : it->second.c_str();
}

void CAttributeCache_Singleton::Clear() {
  std::lock_guard lock(mutex_);
  for (auto& map : maps_) map.clear();
}

}  // namespace Qvpf
