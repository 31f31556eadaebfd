// What the render commands share: the driver folder's render plug-in loaded as the plug-in's own
// module, and a per-PDEV object over the command's model, as EnablePDEV makes it over the job's.
#pragma once

#include <string>

#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/win_types.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"

namespace qvhost {

struct PluginLoad {
  HMODULE module = nullptr;
  std::string missing;  // the reason, when there is no module
};

// An attribute id from 1 to 65535, decimal or 0x hexadecimal; a command error otherwise.
WORD ParseAttributeId(const std::string& text);

// Loads the driver folder's render plug-in as a data module and keeps it as the plug-in's own.
PluginLoad LoadRenderPlugin(HANDLE printer);

class HostPdev : public Qvpf::COemPDEVUni {
 public:
  explicit HostPdev(Qvpf::CDeviceModelMgrDdm& model) : COemPDEVUni(JobBlockServices()), model_(model) {}
  Qvpf::CDeviceModelMgrDdm* GetDeviceModel() override { return &model_; }

 private:
  Qvpf::CDeviceModelMgrDdm& model_;
};

}  // namespace qvhost
