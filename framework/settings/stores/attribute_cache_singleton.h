// CAttributeCache_Singleton: the process-wide memory of the feature keywords that the setting
// stores ask for over and over ("*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:",
// "*PPDKeywordMap:", "*InputType:", "*Security:", "*DataType:", "*FeatureProperty:"). Answers are kept per description
// object and node, so that two descriptions loaded in one process never answer for each other's
// nodes. Only values the description has are kept; an absent attribute is looked up again.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "framework/description/dxd/device_description_plug_in.h"

namespace Qvpf {

class CAttributeCache_Singleton {
 public:
  static CAttributeCache_Singleton& GetInstance();

  CAttributeCache_Singleton(const CAttributeCache_Singleton&) = delete;
  CAttributeCache_Singleton& operator=(const CAttributeCache_Singleton&) = delete;
  virtual ~CAttributeCache_Singleton() = default;

  // Keeps the text unless the node already has one; nothing for a keyword without a map.
  virtual void Put(const CDeviceDescription_PlugIn* description, const DxdNodeHandle& node, const char* keyword,
                   const char* text);
  // The kept text of the node, or null. The text stays valid for the life of the process.
  virtual const char* Get(const CDeviceDescription_PlugIn* description, const DxdNodeHandle& node, const char* keyword);

  // Whether the keyword is one of those kept.
  static bool IsCachedKeyword(const char* keyword);
  // Forgets everything (tests).
  void Clear();

 private:
  CAttributeCache_Singleton() = default;
  // The map of a keyword, or -1.
  static int MapIndex(const char* keyword);

  static constexpr int kMapCount = 8;
  using Key = std::pair<std::uint64_t, DWORD>;  // description instance, node index
  std::mutex mutex_;
  std::map<Key, std::string> maps_[kMapCount];
};

}  // namespace Qvpf
