// The push-button bases: CButton, the summary button that anchors a menu at a summary box, and the
// button whose text always carries the suffix string 4.
//
// Only their construction is here, so that the named buttons can be made over them: what a click
// does, the suffix rule of CButton_DOT and the window subclassing come later. Until then a button
// behaves as a plain control (the control base's answers).
#pragma once

#include <string>

#include "ui/core/ctrl_base.h"

namespace Qvpf {

class CButton : public CCtrlBase {
 public:
  // `targetLayout`: the page or dialog the button acts on.
  CButton(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, std::string targetLayout,
          int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId), targetLayout_(std::move(targetLayout)) {}

  const std::string& GetTargetLayout() const { return targetLayout_; }
  // The control window's procedure before subclassing; null until then.
  WNDPROC GetPreviousWindowProc() const { return previousProc_; }
  // The edit control waiting for this button's click to end; 0 when none.
  UINT GetPendingCommandID() const { return pendingCommandId_; }

 private:
  std::string targetLayout_;
  WNDPROC previousProc_ = nullptr;
  UINT pendingCommandId_ = 0;
};

class CButtonSummary : public CButton {
 public:
  // `summaryLayout`: the layout item (a summary box) at which the button's menu is anchored.
  CButtonSummary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                 std::string targetLayout, std::string summaryLayout, int textId)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), textId),
        summaryLayout_(std::move(summaryLayout)) {}

  const std::string& GetSummaryLayout() const { return summaryLayout_; }

 private:
  std::string summaryLayout_;
};

class CButton_DOT : public CButton {
 public:
  using CButton::CButton;
};

}  // namespace Qvpf
