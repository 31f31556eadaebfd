// The core driver's helper interface as a device model takes it: the host's own interface
// (IPrintCoreHelperPS on PScript5, IPrintCoreHelperUni on Unidrv) asked of what the event was given.
#pragma once

#include "framework/description/model/device_model_mgr.h"
#include "platform/com/unknown.h"
#include "platform/coredriver/core_helper.h"

namespace Qvpf {

// The hosts as the document events number them.
inline constexpr DWORD kDocEventHostPScript = 1;
inline constexpr DWORD kDocEventHostUnidrv = 3;

// The framework's code of the host (its own numbering: Unidrv is 0 there).
DWORD CoreKindOfHost(DWORD hostKind);

// Hands the host's interface of `helper` to the model; nothing when it has none.
void BindCoreHelper(CDeviceModelMgr& model, IUnknown* helper, DWORD hostKind);

// The host's interface of `helper` for the length of one call, released afterwards; null when none.
class CCoreHelperRef {
 public:
  CCoreHelperRef(IUnknown* helper, DWORD hostKind);
  ~CCoreHelperRef();
  CCoreHelperRef(const CCoreHelperRef&) = delete;
  CCoreHelperRef& operator=(const CCoreHelperRef&) = delete;
  IPrintCoreHelper* get() const { return helper_; }
  bool IsPostScript() const { return postScript_; }

 private:
  IPrintCoreHelper* helper_ = nullptr;
  bool postScript_;
};

}  // namespace Qvpf
