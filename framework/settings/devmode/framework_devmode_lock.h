// FrameworkDevmodeLock: the process-wide critical section both plug-ins hold around their DEVMODE
// work (the user-interface plug-in's DevMode entry, the renderer's copies of private parts). It is
// made with the framework's static objects, so it exists before any plug-in entry runs.
#pragma once

#include "platform/kernel/sync.h"

namespace Qvpf {

CRITICAL_SECTION* FrameworkDevmodeLock();

// Holds the lock for one scope.
class CFrameworkDevmodeLockScope {
 public:
  CFrameworkDevmodeLockScope() { EnterCriticalSection(FrameworkDevmodeLock()); }
  ~CFrameworkDevmodeLockScope() { LeaveCriticalSection(FrameworkDevmodeLock()); }
  CFrameworkDevmodeLockScope(const CFrameworkDevmodeLockScope&) = delete;
  CFrameworkDevmodeLockScope& operator=(const CFrameworkDevmodeLockScope&) = delete;
};

}  // namespace Qvpf
