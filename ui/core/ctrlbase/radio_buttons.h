// The choice buttons bound to a feature: a radio-button group (its buttons are found when the
// controls themselves come) and a check box, each with the suffix string its maker chooses.
#pragma once

#include <string>
#include <vector>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CRadioButtons : public CCtrlBase {
 public:
  CRadioButtons(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId) {}

  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }

  // The dialog item ids of the group's buttons; empty until the group finds them.
  const std::vector<UINT>& GetButtonIDs() const { return buttonIds_; }

 protected:
  std::vector<UINT> buttonIds_;
};

class CRadioButtons_withGroupBox : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
};

class CCheckBox : public CCtrlBase {
 public:
  CCheckBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

}  // namespace Qvpf
