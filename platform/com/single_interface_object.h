// CSingleInterfaceObject: the IUnknown half of a stand-in COM object that offers one interface.
// The object starts with one reference, owned by its creator, and deletes itself on the last
// Release; QueryInterface answers IUnknown and `kIid` with the same pointer.
#pragma once

#include <atomic>

#include "platform/com/unknown.h"

namespace qv {

template <class Interface, const IID& kIid>
class CSingleInterfaceObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIid)) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~CSingleInterfaceObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace qv
