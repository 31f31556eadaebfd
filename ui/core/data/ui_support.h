// What the user-interface core needs of the plug-in around it: its own module (whose manifest
// gives its pages version 6 of the common controls), and the support-log line that says why a
// window procedure, the sheet dispatch or a COM method answered 0 after a failure.
#pragma once

#include <exception>

#include "platform/base/win_types.h"

namespace Qvpf {

// The plug-in's module, kept by its DllMain; null until then (tests), when GetModuleFileNameW
// names the process instead and no activation context can be made from it.
void SetUiPluginModule(HINSTANCE module);
HINSTANCE GetUiPluginModule();

// Writes "<where> failed: <what>" to the support log when it is switched on.
void LogUiFailure(const char* where, const std::exception& error);

}  // namespace Qvpf
