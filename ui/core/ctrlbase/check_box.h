// The check box bound to a feature, with the suffix string its maker chooses.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CCheckBox : public CCtrlBase {
 public:
  CCheckBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

}  // namespace Qvpf
