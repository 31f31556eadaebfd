#include "ui/core/data/ui_support.h"

#include <atomic>
#include <ostream>

#include "framework/description/support/log.h"

namespace Qvpf {

namespace {
std::atomic<HINSTANCE> g_module{nullptr};
}  // namespace

void SetUiPluginModule(HINSTANCE module) { g_module = module; }
HINSTANCE GetUiPluginModule() { return g_module; }

void LogUiFailure(const char* where, const std::exception& error) {
  if (GetLogMask() == 0) return;
  CLog log;
  log << where << " failed: " << error.what() << std::endl;
}

}  // namespace Qvpf
