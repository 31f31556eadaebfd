// Put in the job-monitor library's place by the loader's tests: while it is being loaded it writes
// to the debug output whether an activation context is active. It has none of the library's entry
// points, so the load then fails as for any library without them.
#include "platform/base/win_types.h"
#include "platform/kernel/modules.h"
#include "platform/user/debug_output.h"
#include "platform/user/window_internal.h"

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    OutputDebugStringW(qv::user::detail::ActiveActCtx() ? u"probe: context active" : u"probe: no context");
  return TRUE;
}
