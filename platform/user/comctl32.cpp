/*
 * Loads an icon at a requested size and reports failure as an HRESULT, and at static
 * initialisation registers that function and HtmlHelpW under their module names.
 */
#include "platform/user/comctl32.h"

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/html_help.h"

HRESULT LoadIconWithScaleDown(HINSTANCE instance, LPCWSTR name, int cx, int cy, HICON* icon) {
  if (!icon) return E_INVALIDARG;
  *icon = nullptr;
  // The output is already null here, so a failure from this point on leaves no stale handle with
  // the caller.
  if (cx <= 0 || cy <= 0) return E_INVALIDARG;
  HANDLE loaded = LoadImageW(instance, name, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR);
  if (!loaded) return HRESULT_FROM_WIN32(GetLastError());
  *icon = static_cast<HICON>(loaded);
  return S_OK;
}

namespace {

[[maybe_unused]] const bool kModulesRegistered = [] {
  qv::RegisterBuiltinModule(qv::user::kCommonControlsModule,
                            {{"LoadIconWithScaleDown", reinterpret_cast<FARPROC>(&LoadIconWithScaleDown)}});
  qv::RegisterBuiltinModule(qv::user::kHtmlHelpModule, {{"HtmlHelpW", reinterpret_cast<FARPROC>(&HtmlHelpW)}});
  return true;
}();

}  // namespace
