// CComUnknown: the IUnknown half of the driver's COM objects (its class factories, IOemUI, the
// print-ticket provider and the rendering plug-in's object). The object starts with one reference,
// owned by its creator, and deletes itself on the last Release; QueryInterface answers IUnknown and
// each of `kIids` with the object as its `Interface`.
#pragma once

#include "platform/base/guid.h"
#include "platform/com/unknown.h"
#include "platform/kernel/sync.h"

namespace Qvpf {

template <class Interface, const IID&... kIids>
class CComUnknown : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, kIids) || ...)) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  CComUnknown() = default;
  CComUnknown(const CComUnknown&) = delete;
  CComUnknown& operator=(const CComUnknown&) = delete;
  virtual ~CComUnknown() = default;

 private:
  volatile LONG refs_ = 1;
};

}  // namespace Qvpf
