#include "framework/description/model_attribute_text.h"

#include <cstring>

#include "framework/description/device_model_mgr.h"
#include "platform/coredriver/core_helper.h"

namespace Qvpf {

std::string AttributeAnswerText(DWORD type, const BYTE* data, DWORD size) {
  if (!data) return {};
  if (type == kADT_DWORD && size >= 4) {
    DWORD value = 0;
    std::memcpy(&value, data, 4);
    return std::to_string(value);
  }
  std::size_t length = 0;
  while (length < size && data[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(data), length);
}

bool ReadDeviceAttributeText(CDeviceModelMgr* manager, const std::string& keyword, std::string& text) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!manager || manager->GetDeviceBaseAttribute(keyword.c_str(), &type, &data, &size) != S_OK) return false;
  if (type != kADT_ASCII) return false;
  text = AttributeAnswerText(type, data, size);
  return true;
}

bool ReadFeatureAttributeText(CDeviceModelMgr* manager, const std::string& feature, const std::string& keyword,
                              std::string& text) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!manager || manager->GetFeatureAttribute(feature.c_str(), keyword.c_str(), &type, &data, &size) != S_OK) {
    return false;
  }
  text = AttributeAnswerText(type, data, size);
  return true;
}

bool ReadOptionAttributeText(CDeviceModelMgr* manager, const std::string& feature, const std::string& option,
                             const std::string& keyword, std::string& text) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!manager ||
      manager->GetOptionAttribute(feature.c_str(), option.c_str(), keyword.c_str(), &type, &data, &size) != S_OK) {
    return false;
  }
  text = AttributeAnswerText(type, data, size);
  return true;
}

}  // namespace Qvpf
