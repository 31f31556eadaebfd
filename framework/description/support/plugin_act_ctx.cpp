#include "framework/description/support/plugin_act_ctx.h"

#include <atomic>

#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/activation_context.h"

namespace Qvpf {

namespace {

constexpr WORD kManifestId = 2;
constexpr DWORD kModulePathChars = 260;

std::atomic<HMODULE> g_module{nullptr};

}  // namespace

void SetPluginModule(HMODULE module) { g_module = module; }

HMODULE GetPluginModule() {
  if (HMODULE module = g_module) return module;
  return qv::ModuleFromAddress(reinterpret_cast<const void*>(&GetPluginModule));
}

HANDLE CreateModuleActCtx(HMODULE module) {
  if (!module) return INVALID_HANDLE_VALUE;
  WCHAR path[kModulePathChars] = {};
  const DWORD length = GetModuleFileNameW(module, path, kModulePathChars - 1);
  if (length == 0 || length >= kModulePathChars - 1) return INVALID_HANDLE_VALUE;
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path;
  request.lpResourceName = MAKEINTRESOURCEW(kManifestId);
  return CreateActCtxW(&request);
}

CModuleActCtxScope::CModuleActCtxScope(HMODULE module) : context_(CreateModuleActCtx(module)) {
  if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) cookie_ = 0;
}

CModuleActCtxScope::~CModuleActCtxScope() {
  if (cookie_) DeactivateActCtx(0, cookie_);
  if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
}

}  // namespace Qvpf
