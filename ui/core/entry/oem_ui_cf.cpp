/*
 * Turns a class-object request into a live object by trying one class and, if that refuses, the
 * other. Each candidate is queried and then released at once, so a successful query leaves the
 * caller holding the one remaining reference.
 */
#include "ui/core/entry/oem_ui_cf.h"

#include <new>

#include "framework/description/support/core_driver_kind.h"
#include "platform/kernel/sync.h"
#include "ui/core/entry/oem_pt_provider.h"
#include "ui/core/entry/oem_ui.h"
#include "ui/core/entry/ui_plugin_state.h"

namespace Qvpf {

HRESULT COemUICF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) IOemUI();
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  // Gives up the creation reference: after a refused query this destroys the object, after a
  // granted one the caller's reference keeps it alive.
  object->Release();
  // Once the PScript5 core has handed over its helper, the core makes its own print tickets.
  if (SUCCEEDED(hr) || GetCoreDriverKindFlag() == kCoreDriverKindPScript) return hr;
  auto* provider = new (std::nothrow) COemPTProvider();
  if (!provider) return E_OUTOFMEMORY;
  const HRESULT answer = provider->QueryInterface(riid, ppv);
  provider->Release();
  return answer;
}

HRESULT COemUICF::LockServer(BOOL lock) {
  if (lock) InterlockedIncrement(&UiState().serverLocks);
  else InterlockedDecrement(&UiState().serverLocks);
  return S_OK;
}

}  // namespace Qvpf
