#include "ui/core/data/ui_support.h"

#include <ostream>

#include "framework/description/support/log.h"
#include "framework/description/support/plugin_act_ctx.h"

namespace Qvpf {

// One module for the whole plug-in: the framework's libraries load under its context too.
void SetUiPluginModule(HINSTANCE module) { SetPluginModule(module); }
HINSTANCE GetUiPluginModule() { return GetPluginModule(); }

void LogUiFailure(const char* where, const std::exception& error) {
  if (GetLogMask() == 0) return;
  CLog log;
  log << where << " failed: " << error.what() << std::endl;
}

}  // namespace Qvpf
