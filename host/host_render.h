// What the render commands share: the driver folder's render plug-in loaded as the plug-in's own
// module, and a per-PDEV object over the command's model, as EnablePDEV makes it over the job's.
#pragma once

#include <string>
#include <string_view>

#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/win_types.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"

namespace qvhost {

// The render plug-in as one command loads it: when the command is done with it, on every path, the
// plug-in's process-wide state is reset and the module freed.
struct PluginLoad {
  PluginLoad() = default;
  explicit PluginLoad(std::string reason) : missing(std::move(reason)) {}
  PluginLoad(PluginLoad&& other) noexcept;
  PluginLoad& operator=(PluginLoad&&) = delete;
  ~PluginLoad();

  HMODULE module = nullptr;
  std::string missing;  // the reason, when there is no module

 private:
  bool owner_ = true;
};

// An attribute id from 1 to 65535, decimal or 0x hexadecimal; a command error otherwise.
WORD ParseAttributeId(const std::string& text);

// What the renderer last said on the debugger's output after `prefix`, why it refused a job; empty
// when it said nothing so.
std::string RendererSaid(std::u16string_view prefix);

// Loads the driver folder's render plug-in as a data module and keeps it as the plug-in's own.
PluginLoad LoadRenderPlugin(HANDLE printer);

class HostPdev : public Qvpf::COemPDEVUni {
 public:
  explicit HostPdev(Qvpf::CDeviceModelMgrDdm& model) : COemPDEVUni(JobBlockServices()), model_(model) {}
  Qvpf::CDeviceModelMgrDdm* GetDeviceModel() override { return &model_; }

 private:
  Qvpf::CDeviceModelMgrDdm& model_;
};

// The render engine's record made as the plug-in's EnablePDEV makes it, over the model and printer
// of `pdev`, with buffers for a whole GDIINFO and DEVINFO; a command error when none is made.
RenderPdev* EnableRecord(HostPdev& pdev, Qvpf::CDeviceModelMgrDdm& manager, const std::string& printerName,
                         GDIINFO& gdi, DEVINFO& dev);

}  // namespace qvhost
