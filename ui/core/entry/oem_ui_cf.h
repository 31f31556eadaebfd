// COemUICF: the class factory DllGetClassObject hands out for CLSID_OEMUI and CLSID_OEMPTPROVIDER.
// It serves IUnknown and IClassFactory only, stores no class id and lives as long as its caller
// holds it. CreateInstance makes an IOemUI and asks it for the requested interface. A request the
// IOemUI refuses would go to the print-ticket provider while the core driver is not PScript5; that
// provider is not part of this plug-in yet, so such a request answers E_NOINTERFACE.
#pragma once

#include "platform/com/unknown.h"

namespace Qvpf {

class COemUICF : public IClassFactory {
 public:
  COemUICF() = default;
  COemUICF(const COemUICF&) = delete;
  COemUICF& operator=(const COemUICF&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  // Raises (non-zero) or lowers (zero) the server lock count; S_OK.
  HRESULT LockServer(BOOL lock) override;

 private:
  virtual ~COemUICF() = default;
  volatile LONG refs_ = 1;
};

}  // namespace Qvpf
