// CCtrCreator: the control factory the pages ask for one control per layout item. No control class
// is built yet, so it makes none and every page shows its template's items without control objects.
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "ui/core/ctrl_base.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

class CCtrCreator {
 public:
  CCtrCreator(CSystemUIInfo* context, IDataMgr_UI* dataMgr) : context_(context), dataMgr_(dataMgr) {}
  virtual ~CCtrCreator() = default;

  // The control of the layout item on the page; none for a name it does not know (every name yet).
  virtual std::unique_ptr<CCtrlBase> CreateControl(const std::string& item, HWND page, const std::string& pageLayout,
                                                   void* controlContext);

 private:
  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
};

}  // namespace Qvpf
