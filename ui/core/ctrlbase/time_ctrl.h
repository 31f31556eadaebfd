// The date-time control and the slider, suffix string 3; what they show comes with the controls.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CTimeCtrl : public CCtrlBase {
 public:
  CTimeCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

class CSliderCtrl : public CCtrlBase {
 public:
  CSliderCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

}  // namespace Qvpf
