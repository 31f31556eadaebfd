// CCheckBox: a check box over an On/Off feature, no suffix string unless its maker gives one.
// - The checked state stands for the first option named "On" or "True", the unchecked state for the
//   first named "Off" or "False"; a feature without such a name uses option 0 for that state.
// - The box is checked exactly when the current option is the checked-state option.
// - A click changes the model to the option of the box's new state through the rules (conflict
//   messages) and posts the page's refresh (WM_APP+1) once.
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
  // The option of the box's new check state through the rules; the refresh; 1.
  LRESULT OnCommand(CMsgInfo* message) override;
  // BM_SETCHECK by the current option, then the show state.
  void UpdateState() override;

  virtual HWND GetButtonWindow() const { return GetCtrlWindow(); }
  // The option indexes the two states stand for (see the file comment).
  unsigned CheckedOption() const;
  unsigned UncheckedOption() const;
};

}  // namespace Qvpf
