// The push-button bases: CButton, the summary button that anchors its menu at a summary box, and
// the button whose text always carries the suffix string 4.
//
// A button is bound to its own feature of the description, whose "*Action:" decides what a click
// does: "OpenMenu" MENU opens that menu under the button, "OpenDialog" DIALOG [PAGE] runs that dialog
// (a nested sheet opened on PAGE when the page is given), "Default" resets the target layout's
// features, "DefaultAll" every feature; any other value does nothing. A button bound to "Help"
// opens the help topic of its target layout. After a click the page refreshes once.
//
// Texts: a button that opens something shows resource string 4 after its text ("OpenVersions"
// excepted), and writes its text into itself, never bold. Without permission to change settings
// "OK", "Cancel", "Help" and buttons that open something stay enabled; reset buttons are disabled.
//
// On its first refresh a button takes its window over (ControlSubclassProc) so that it sees its own
// mouse messages. "Defaults", "DefaultAll" and "Cancel" keep "IsDefultCancelBtnDown" "True" while
// the left button is down on them. An edit control that lost the focus to such a button hands the
// button its item id (WM_APP+3) instead of ending its edit; when the press ends outside the button,
// the click does not happen, and the button posts WM_COMMAND ((0x200 << 16) | id) to the dialog so
// that the edit control ends its edit after all. The destructor gives the window its procedure back.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

class CMenu;

// The message an edit control posts to a button to leave its end-of-edit to the button's release.
inline constexpr UINT kMsgDeferCommand = WM_APP + 3;
// The notification code of the WM_COMMAND that hands the deferred edit back.
inline constexpr UINT kDeferredEditNotification = 0x200;

class CButton : public CCtrlBase, public CSubclassedControl {
 public:
  // `targetLayout`: the page or dialog the button acts on.
  CButton(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, std::string targetLayout,
          int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId), targetLayout_(std::move(targetLayout)) {}
  // Gives the control window its previous procedure back.
  ~CButton() override;

  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // The click: see above. 0 for the help button, else 1; a layout name the interpreter does not
  // know ends the click without effect.
  LRESULT OnCommand(CMsgInfo* message) override;
  // The text after a new binding, then the state, then the window taken over (once).
  void Refresh(UINT flags, bool valueChanged) override;
  UINT GetTitleID() const override { return GetCtrlID(); }
  std::u16string GetDisplayText() override;
  void SetBoldCaption() override {}
  int GetDataTypeState(int state) override;

  virtual const std::string& GetTargetLayout() const { return targetLayout_; }
  // Builds the menu of `menuLayout` and shows it under MenuAnchor() (CMenu::TrackBelow). A layout
  // name the interpreter does not know may throw std::invalid_argument out of the factory.
  virtual void OpenMenu(const std::string& menuLayout);
  // Runs the dialog of `dialogLayout` owned by the button's dialog window; 0 when the display
  // factory makes no dialog of it, else the command's answer. Throws std::invalid_argument for a
  // name the layout does not know.
  virtual int OpenActionDialog(const std::string& dialogLayout);
  virtual int ResetToDefault();
  virtual int ResetFuncToDefault();
  virtual int ResetAllToDefault();
  // Clears a pending help hot key ("IsHelpHotKeyDown"), or opens the target layout's help topic.
  virtual void OnHelpButton();
  virtual HWND GetButtonWindow() const { return GetCtrlWindow(); }
  // Takes the control window over, once: its user data names the button, ControlSubclassProc
  // runs it, and the procedure it had is kept for WindowProc.
  virtual void Subclass();
  // Every message of the taken-over window.
  LRESULT WindowProc(CMsgInfo* message) override;
  // Where the button's menu opens: under the button itself.
  virtual HWND MenuAnchor() const { return GetButtonWindow(); }

  // The control window's procedure before subclassing; null until then.
  WNDPROC GetPreviousWindowProc() const { return previousProc_; }
  // The edit control waiting for this button's click to end; 0 when none.
  UINT GetPendingCommandID() const { return pendingCommandId_; }

 protected:
  // "Defaults", "Cancel" or "DefaultAll".
  bool IsResetOrCancelButton() const;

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

  // Sets icon 3045 of the "Layout" resource library on the button (none when it cannot be loaded),
  // then refreshes as a button does.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The summary layout's "Resource" item when it names one, else the button.
  HWND MenuAnchor() const override;

  const std::string& GetSummaryLayout() const { return summaryLayout_; }

 private:
  std::string summaryLayout_;
};

// Always shows the suffix string 4 after its text.
class CButton_DOT : public CButton {
 public:
  using CButton::CButton;
  std::u16string GetDisplayText() override;
};

}  // namespace Qvpf
