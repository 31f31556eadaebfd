#include "ui/docevents/model_helper.h"

#include "framework/description/support/core_driver_kind.h"

namespace Qvpf {

DWORD CoreKindOfHost(DWORD hostKind) {
  return hostKind == kDocEventHostPScript ? kCoreDriverKindPScript : kCoreDriverKindUnidrv;
}

CCoreHelperRef::CCoreHelperRef(IUnknown* helper, DWORD hostKind) : postScript_(hostKind == kDocEventHostPScript) {
  if (!helper) return;
  void* bound = nullptr;
  const IID& wanted = postScript_ ? IID_IPrintCoreHelperPS : IID_IPrintCoreHelperUni;
  if (SUCCEEDED(helper->QueryInterface(wanted, &bound)) && bound) {
    helper_ = postScript_ ? static_cast<IPrintCoreHelper*>(static_cast<IPrintCoreHelperPS*>(bound))
                          : static_cast<IPrintCoreHelper*>(static_cast<IPrintCoreHelperUni*>(bound));
  }
}

CCoreHelperRef::~CCoreHelperRef() {
  if (helper_) helper_->Release();
}

void BindCoreHelper(CDeviceModelMgr& model, IUnknown* helper, DWORD hostKind) {
  CCoreHelperRef bound(helper, hostKind);
  if (!bound.get()) return;
  if (bound.IsPostScript()) model.SetPpdHelper(static_cast<IPrintCoreHelperPS*>(bound.get()));
  else model.SetGpdHelper(static_cast<IPrintCoreHelperUni*>(bound.get()));
}

}  // namespace Qvpf
