// The plug-in's common-controls activation context: the manifest (resource 2) of the plug-in's own
// module. The plug-in's windows and the libraries it loads run with it active, so that they use
// version 6 of the common controls. Each plug-in links its own copy of the framework, so each one
// finds its own module here.
#pragma once

#include "platform/base/win_types.h"

namespace Qvpf {

// The plug-in's module as its DllMain (or a test) set it; until then the loaded module that holds
// this code, which a test program does not have (null).
void SetPluginModule(HMODULE module);
HMODULE GetPluginModule();

// The activation context of the module's manifest; INVALID_HANDLE_VALUE for no module or one
// without a manifest.
HANDLE CreateModuleActCtx(HMODULE module);

// The module's context active from construction to destruction; nothing when it gives none (the
// process's own common controls then serve).
class CModuleActCtxScope {
 public:
  explicit CModuleActCtxScope(HMODULE module);
  CModuleActCtxScope(const CModuleActCtxScope&) = delete;
  CModuleActCtxScope& operator=(const CModuleActCtxScope&) = delete;
  ~CModuleActCtxScope();

 private:
  HANDLE context_;
  ULONG_PTR cookie_ = 0;
};

}  // namespace Qvpf
