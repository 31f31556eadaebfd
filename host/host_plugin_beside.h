// PluginBeside: the printer's settings plug-in, loaded without running it, as the module the outside
// libraries (fax, job owner) are found beside; put back when the command ends. A dialog opened in this
// process also takes it as the plug-in's own module, whose resources (its version, its manifest) the
// dialogs read as the loaded plug-in would.
#pragma once

#include "host/host_printer.h"
#include "platform/coredriver/plugin_ini.h"
#include "platform/kernel/modules.h"
#include "ui/controls/outside/outside_library_path.h"
#include "ui/core/data/ui_support.h"

namespace qvhost {

class PluginBeside {
 public:
  explicit PluginBeside(HANDLE printer, bool asOwnModule = false) : asOwnModule_(asOwnModule) {
    qv::coredriver::PluginFiles files;
    if (qv::coredriver::ReadPluginFiles(printer, files) != ERROR_SUCCESS || !files.uiPlugin)
      throw CommandError{"the printer's driver names no settings plug-in"};
    module_ = LoadLibraryExW(files.uiPlugin->c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!module_) FailWithError("loading the settings plug-in " + Field(*files.uiPlugin), GetLastError());
    Qvpf::SetOutsideLibraryModule(module_);
    if (asOwnModule_) Qvpf::SetUiPluginModule(module_);
  }
  ~PluginBeside() {
    if (asOwnModule_) Qvpf::SetUiPluginModule(nullptr);
    Qvpf::SetOutsideLibraryModule(nullptr);
    FreeLibrary(module_);
  }
  PluginBeside(const PluginBeside&) = delete;
  PluginBeside& operator=(const PluginBeside&) = delete;

 private:
  HMODULE module_ = nullptr;
  bool asOwnModule_ = false;
};

}  // namespace qvhost
