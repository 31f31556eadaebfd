// Controls whose display info asks a constraint handler of their own, made over the data
// manager's handler when the control binds; the display info asks it until the control goes.
//
// - CWrappedCtrl: the family binds first (its failure is the answer), then the display info is made
//   again over the wrapper.
// - CHandlerBoundCtrl: binds at once over the wrapper; a feature the model lacks hides the control
//   and answers false.
#pragma once

#include <memory>

#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

// A control of family `Base` whose option states come through a `Handler` over the data manager's
// constraint handler: the family binds first, then the display info is made again over the wrapper.
template <class Base, class Handler>
class CWrappedCtrl : public Base {
 public:
  using Base::Base;
  // The display info asks the handler until it goes.
  ~CWrappedCtrl() override { this->SetDspInfo(nullptr); }

  bool Initialize(CToolTip* toolTip) override {
    if (this->HasDspInfo()) return true;
    if (!Base::Initialize(toolTip)) return false;
    IDataMgr_UI* dataMgr = this->GetDataMgr();
    handler_ = std::make_unique<Handler>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
    this->SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, this->LayoutFeature(), handler_.get())));
    return true;
  }

 private:
  std::unique_ptr<Handler> handler_;
};

template <class Base, class Handler>
class CHandlerBoundCtrl : public Base {
 public:
  using Base::Base;
  ~CHandlerBoundCtrl() override { this->SetDspInfo(nullptr); }

  bool Initialize(CToolTip* toolTip) override {
    if (this->HasDspInfo()) return true;
    IDataMgr_UI* dataMgr = this->GetDataMgr();
    handler_ = std::make_unique<Handler>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
    this->SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, this->LayoutFeature(), handler_.get())));
    if (toolTip) toolTip->AddToolCallback(this->GetCtrlWindow());
    if (!this->IsFeatureAvailable()) {
      this->ShowByState(7, nullptr);
      return false;
    }
    return true;
  }

 private:
  std::unique_ptr<Handler> handler_;
};

}  // namespace Qvpf
