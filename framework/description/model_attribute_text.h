// Attribute answers of the device model manager read as text: the first value of a device, feature
// or option attribute. Numbers answered as DWORDs become decimal text; any other answer is read up
// to its first NUL and never beyond its size.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;

// A device attribute answered as ASCII text; false for another data type or a failed read.
bool ReadDeviceAttributeText(CDeviceModelMgr* manager, const std::string& keyword, std::string& text);
bool ReadFeatureAttributeText(CDeviceModelMgr* manager, const std::string& feature, const std::string& keyword,
                              std::string& text);
bool ReadOptionAttributeText(CDeviceModelMgr* manager, const std::string& feature, const std::string& option,
                             const std::string& keyword, std::string& text);
// The text of a raw attribute answer.
std::string AttributeAnswerText(DWORD type, const BYTE* data, DWORD size);

}  // namespace Qvpf
