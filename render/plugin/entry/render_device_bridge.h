// The plug-in's answer to the render engine's device seam: the numbered attributes, capabilities,
// print type and feature values of the job's device, over the plug-in's own functions and the
// per-PDEV object it belongs to.
#pragma once

#include "render/engine/record/render_device.h"
#include "render/engine/render_pdev.h"

class CRenderDeviceBridge : public qv::render::IRenderDevice {
 public:
  explicit CRenderDeviceBridge(RenderPdevOwner* owner) : owner_(owner) {}

  int32_t GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) override;
  uint32_t GetDeviceAttributeByType(uint16_t id, uint16_t type) override;
  std::u16string GetDeviceAttributeText(uint16_t id) override;
  bool IsCapSupported(uint32_t capability) override;
  std::optional<std::string> GetJobPrintType() override;
  std::optional<std::string> GetFeatureValue(std::string_view feature) override;

 private:
  RenderPdevOwner* owner_;
};
