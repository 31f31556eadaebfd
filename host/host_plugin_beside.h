// PluginBeside: the printer's settings plug-in, loaded without running it, as the module the outside
// libraries (fax, job owner) are found beside; put back when the command ends.
#pragma once

#include "host/host_printer.h"
#include "platform/coredriver/plugin_ini.h"
#include "platform/kernel/modules.h"
#include "ui/controls/outside/outside_library_path.h"

namespace qvhost {

class PluginBeside {
 public:
  explicit PluginBeside(HANDLE printer) {
    qv::coredriver::PluginFiles files;
    if (qv::coredriver::ReadPluginFiles(printer, files) != ERROR_SUCCESS || !files.uiPlugin)
      throw CommandError{"the printer's driver names no settings plug-in"};
    module_ = LoadLibraryExW(files.uiPlugin->c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!module_) FailWithError("loading the settings plug-in " + Field(*files.uiPlugin), GetLastError());
    Qvpf::SetOutsideLibraryModule(module_);
  }
  ~PluginBeside() {
    Qvpf::SetOutsideLibraryModule(nullptr);
    FreeLibrary(module_);
  }
  PluginBeside(const PluginBeside&) = delete;
  PluginBeside& operator=(const PluginBeside&) = delete;

 private:
  HMODULE module_ = nullptr;
};

}  // namespace qvhost
