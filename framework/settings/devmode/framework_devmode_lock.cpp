#include "framework/settings/devmode/framework_devmode_lock.h"

namespace Qvpf {
namespace {

struct DevmodeLock {
  DevmodeLock() { InitializeCriticalSection(&section); }
  ~DevmodeLock() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};

// A static object of the library, constructed before any plug-in entry can run.
DevmodeLock g_devmodeLock;

}  // namespace

CRITICAL_SECTION* FrameworkDevmodeLock() { return &g_devmodeLock.section; }

}  // namespace Qvpf
