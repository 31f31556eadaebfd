/*
 * Connects the loader and COM to the plug-in. Process attach records the module and makes the
 * locks that detach later uses and deletes, and a class request hands out an interface on a newly
 * made factory.
 */
#include "render/plugin/entry/dll_entry.h"

#include <new>

#include "platform/base/memory.h"
#include "platform/coredriver/oem_ids.h"
#include "platform/kernel/modules.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/device_fonts.h"
#include "render/plugin/entry/oem_uni3.h"
#include "render/plugin/entry/plugin_locks.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetPluginModule(instance);
    Qvpf::MakePluginLocks();
  } else if (reason == DLL_PROCESS_DETACH && Qvpf::GlyphSetLock()) {
    // The glyph sets go first: they are freed under a lock that the next call deletes.
    FreeDeviceFontGlyphSets();
    Qvpf::DeletePluginLocks();
  }
  return TRUE;
}

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) Qvpf::COemCF();
  if (!factory) return E_OUTOFMEMORY;
  // On success the caller holds its own reference, so the Release below drops only the one from
  // creation. If riid is refused, that Release ends the factory.
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

extern "C" HRESULT DllCanUnloadNow() {
  const qvrender::PluginState& state = qvrender::State();
  return state.liveObjects == 0 && state.serverLocks == 0 ? S_OK : S_FALSE;
}
