/*
 * Gives a host its way into the UI plug-in: attaching records the module handle, class requests
 * yield a factory, and unload queries report whether objects or locks remain. These steps share
 * UiState(), whose flags and counts are accessed here with interlocked calls. Before Windows 7, an
 * unload query also takes an extra module reference that a thread gives back two seconds later.
 */
#include "ui/core/entry/ui_dll_entry.h"

#include <new>

#include "platform/coredriver/oem_ids.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/debug_output.h"
#include "ui/core/entry/oem_ui_cf.h"
#include "ui/core/entry/ui_plugin_state.h"
#include "ui/core/data/ui_support.h"
#include "ui/specialpages/dialogs/special_pages_dialog_classes.h"

namespace {

using Qvpf::UiState;

constexpr DWORD kUnloadDelayMs = 2000;

bool OlderThanWindows7() {
  Qvpf::UiPluginState& state = UiState();
  // Exchanging -1 for -1 is an atomic read; a negative value means the version has not been
  // checked yet. Version 6.0 fails the test below and is stored as 1, 6.1 passes and is stored as
  // 0.
  LONG known = InterlockedCompareExchange(&state.olderThanWindows7, -1, -1);
  if (known >= 0) return known == 1;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = 6;
  info.dwMinorVersion = 1;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  const bool older = !VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask);
  InterlockedExchange(&state.olderThanWindows7, older ? 1 : 0);
  return older;
}

DWORD DelayedUnload(LPVOID) {
  Qvpf::UnloadSleepFor(kUnloadDelayMs);
  // Cleared before the reference goes, because this code may be unmapped once it is released;
  // returning from a plain FreeLibrary could then crash.
  InterlockedExchange(&UiState().unloadPending, 0);
  FreeLibraryAndExitThread(UiState().module, 0);
  return 0;  // reached only on a thread the platform did not start, which this one is not
}

}  // namespace

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringW(u"UI Process attach.\n");
    UiState().module = instance;
    Qvpf::SetUiPluginModule(instance);
    Qvpf::RegisterSpecialPagesDialogClasses();
  } else if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringW(u"UI Process detach.\n");
  }
  return TRUE;
}

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Hosts that link the plug-in (its tests) reach it here without DllMain.
  Qvpf::RegisterSpecialPagesDialogClasses();
  *ppv = nullptr;
  // Both class IDs get the same kind of factory; for others *ppv stays null.
  if (!IsEqualCLSID(rclsid, CLSID_OEMUI) && !IsEqualCLSID(rclsid, CLSID_OEMPTPROVIDER))
    return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) Qvpf::COemUICF();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

extern "C" HRESULT DllCanUnloadNow() {
  Qvpf::UiPluginState& state = UiState();
  if (OlderThanWindows7() && InterlockedCompareExchange(&state.unloadPending, 0, 0) == 0) {
    WCHAR path[260] = {};
    // This reference keeps DelayedUnload mapped even if the host frees the module meanwhile.
    if (GetModuleFileNameW(state.module, path, 259) != 0 && LoadLibraryW(path)) {
      InterlockedExchange(&state.unloadPending, 1);
      if (HANDLE thread = CreateThread(nullptr, 0, DelayedUnload, nullptr, 0, nullptr)) CloseHandle(thread);
    }
  }
  const bool busy = InterlockedCompareExchange(&state.liveObjects, 0, 0) != 0 ||
                    InterlockedCompareExchange(&state.serverLocks, 0, 0) != 0;
  return busy ? S_FALSE : S_OK;
}

extern "C" void Pr_NotStealModule() {}
