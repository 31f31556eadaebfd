// The device seam's answers, declared with the per-PDEV object that holds them.
#include <cstdlib>
#include <string>

#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_settings_bridge.h"

namespace {
// The plug-in's text buffers: print types and option keywords fit 256 bytes with the terminator.
constexpr DWORD kTextBuffer = 256;
}  // namespace

int32_t Qvpf::CRenderDeviceBridge::GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) {
  return ::GetEffectiveDeviceAttribute(owner_->renderPdev, id, type, size);
}

uint32_t Qvpf::CRenderDeviceBridge::GetDeviceAttributeByType(uint16_t id, uint16_t type) {
  if (type == 6) return 0;  // texts come through GetDeviceAttributeText
  return static_cast<uint32_t>(::GetDeviceAttributeByType(owner_->renderPdev, id, type));
}

std::u16string Qvpf::CRenderDeviceBridge::GetDeviceAttributeText(uint16_t id) {
  LPCWSTR text = GetDeviceAttributeString(owner_->renderPdev, id);
  // The profile paths are numbers in the table but texts in the model: the model's text answers
  // for an id whose definition is not a text.
  if (!text && !GetDeviceModelAttributeText(owner_, id, &text)) text = nullptr;
  return text ? std::u16string(text) : std::u16string();
}

bool Qvpf::CRenderDeviceBridge::IsCapSupported(uint32_t capability) {
  return ::IsCapSupported(owner_->renderPdev, capability) != FALSE;
}

std::optional<std::string> Qvpf::CRenderDeviceBridge::GetJobPrintType() {
  char text[kTextBuffer] = {};
  if (!GetJobPrintTypeText(owner_, sizeof text, text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> Qvpf::CRenderDeviceBridge::GetFeatureValue(std::string_view feature) {
  char text[kTextBuffer] = {};
  if (!GetFeatureValueText(owner_, std::string(feature).c_str(), sizeof text, text)) return std::nullopt;
  return std::string(text);
}

std::optional<uint32_t> Qvpf::CRenderDeviceBridge::GetDeviceKeywordNumber(std::string_view keyword) {
  const RenderPdev* record = owner_->renderPdev;
  if (keyword == "*RMFontStream:") {
    DWORD value = 0;
    if (GetFontStreamSetting(record, &value) == 0) return value;
    return std::nullopt;
  }
  WORD (*read)(const RenderPdev*, WORD*) = nullptr;
  if (keyword == "*RMTextgraySegment:") read = GetTextGraySegment;
  else if (keyword == "*RMTextgrayPointMin:") read = GetTextGrayPointMin;
  else if (keyword == "*RMTextgrayPointMax:") read = GetTextGrayPointMax;
  WORD value = 0;
  if (read && read(record, &value) == 0) return value;
  return std::nullopt;
}

std::optional<std::pair<int32_t, int32_t>> Qvpf::CRenderDeviceBridge::GetFeatureLimits(std::string_view feature) {
  const std::string name(feature);
  char low[kTextBuffer] = {}, high[kTextBuffer] = {};
  if (!GetFeatureKeywordText(owner_, name.c_str(), "*MinValue:", sizeof low, low) ||
      !GetFeatureKeywordText(owner_, name.c_str(), "*MaxValue:", sizeof high, high))
    return std::nullopt;
  return std::make_pair(static_cast<int32_t>(std::strtol(low, nullptr, 10)),
                        static_cast<int32_t>(std::strtol(high, nullptr, 10)));
}

std::optional<bool> Qvpf::CRenderDeviceBridge::CanSelectPaperTypeWithDuplex() {
  DWORD allowed = 0;
  if (::CanSelectPaperTypeWithDuplex(owner_->renderPdev, &allowed) != 0) return std::nullopt;
  return allowed != 0;
}
