// CRadioButtons: a group of radio buttons, one per option of a feature ("*RadioButtons:",
// "*RadioButtonsWithGroup:"). The group's layout item has one "*RadioButton:" child per button, in
// option order; button i stands for option entry i of the display info, hidden or not.
// - The button records {window, item id, help topic} are rebuilt at every caption update from the
//   children: the child's "Resource" (id 0 and no window without one) and its "*HelpTopic:", else
//   the group's. A button's text is its option's display name.
// - A button's state merges the feature's and its entry's: 7 when either is 7, else 6 when either
//   is 6, else 0; where the user may not change settings it passes `GetDataTypeState`. Records
//   beyond the options show nothing. Every button is hidden while the feature is missing.
// - The current option's button is checked (CheckRadioButton over the lowest and highest record
//   id); a click selects the first checked button's option through the rules with conflict
//   messages and always posts the page's refresh (WM_APP+1) once. A click while no shown option is
//   checked selects nothing.
// - The tip and the help topic of a button are its own.
//
// CRadioButtons_Units: a units group; binding it puts "Units" back to its "DefaultOption" (plain
// write), so a page with one starts in the description's unit.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

struct RadioButtonRecord {
  HWND window = nullptr;
  UINT id = 0;
  std::string helpTopic;
};

class CRadioButtons : public CCtrlBase {
 public:
  CRadioButtons(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId) {}

  // True at once when bound. Otherwise the base binding; each button is registered with `toolTip`
  // (may be null) while the feature is available, else hidden. Answers whether it is available.
  bool Initialize(CToolTip* toolTip) override;
  // The group's caption and item by the display state, then each button by its merged state.
  BOOL ShowByCurrentState() override;
  bool HasCtrlID(UINT id) const override;
  bool IsCtrlWindow(HWND window) const override;
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // Any WM_COMMAND of the group; 1.
  LRESULT OnCommand(CMsgInfo* message) override;
  // A button's option name without accelerator marks and leading blanks, in the notification's
  // own buffer; nothing for another window. 0.
  LRESULT OnGetToolTipText(CMsgInfo* message) override;
  // The group's caption, the records rebuilt and each button's text.
  void UpdateText() override;
  // The current option's button checked, then ShowByCurrentState.
  void UpdateState() override;
  // The topic of the button the message is about, else the group's.
  std::string GetHelpTopicFor(CMsgInfo* message) override;

  const std::vector<RadioButtonRecord>& GetButtons() const { return buttons_; }

 protected:
  // The group's "*RadioButton:" children in layout order; empty when the layout is not known.
  std::list<std::string> ChildLayouts();
  // The record of a button window; null for any other window.
  const RadioButtonRecord* RecordOf(HWND window) const;

 private:
  std::vector<RadioButtonRecord> buttons_;
};

class CRadioButtons_withGroupBox : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
};

class CRadioButtons_Units : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;

  bool Initialize(CToolTip* toolTip) override;
  // UpdateText after a new binding, UpdateState always.
  void Refresh(UINT flags, bool valueChanged) override;
};

}  // namespace Qvpf
