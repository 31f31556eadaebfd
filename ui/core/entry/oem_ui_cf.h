// COemUICF: the class factory DllGetClassObject hands out for CLSID_OEMUI and CLSID_OEMPTPROVIDER.
// It serves IUnknown and IClassFactory only, stores no class id and lives as long as its caller
// holds it. CreateInstance makes an IOemUI and asks it for the requested interface. A request the
// IOemUI refuses goes to a new print-ticket provider (COemPTProvider) unless a PScript5 core has
// handed over its helper in this process.
#pragma once

#include "framework/description/support/com_unknown.h"
#include "platform/com/unknown.h"

namespace Qvpf {

class COemUICF : public CComUnknown<IClassFactory, IID_IClassFactory> {
 public:
  COemUICF() = default;
  COemUICF(const COemUICF&) = delete;
  COemUICF& operator=(const COemUICF&) = delete;

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  // Raises (non-zero) or lowers (zero) the server lock count; S_OK.
  HRESULT LockServer(BOOL lock) override;

 private:
  virtual ~COemUICF() = default;
};

}  // namespace Qvpf
