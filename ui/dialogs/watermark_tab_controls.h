// The own controls of the Watermark/Form tab ("TAB_T014_WatermarkForm"): the list of the predefined
// and the user's watermarks, the buttons that create, edit and delete user watermarks, the tab's
// defaults and the security-marking settings.
//
// - CListBox_WaterMark lists the watermark names (CDspInfo_WaterMarkList). A double click acts as a
//   click on the Edit button while that button is enabled; every other notification is the list's
//   own, after which the editor's preview follows the job again. A chosen watermark does not go
//   with the emphasis print: the user is asked (message 08) and either the emphasis print is
//   switched off, or the watermark choice is dropped and the list shown afresh.
// - CButton_NewWM opens the editor for a new watermark while the user's store has room, else shows
//   message 29; CButton_EditWM opens it for the chosen one; CButton_DelWM asks (message 36) and
//   deletes the chosen user watermark, and is disabled for a predefined one.
// - CButton_DefaultT014 resets the tab and, with CUICmd_Default_T014, the editor's settings too.
#pragma once

#include <string>

#include "ui/controls/list_box.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/ui_command.h"

namespace Qvpf {

class CListBox_WaterMark : public CListBox {
 public:
  using CListBox::CListBox;
  bool Initialize(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* message) override;
  void Refresh(UINT flags, bool valueChanged) override;

 protected:
  // True when the user dropped the watermark choice, so that the list must be shown afresh.
  virtual bool CheckEmphasisPrint();
};

class CButton_NewWM : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* message) override;
};

class CButton_EditWM : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* message) override;
};

class CButton_DelWM : public CButton {
 public:
  using CButton::CButton;
  // 0 when the delete failed.
  LRESULT OnCommand(CMsgInfo* message) override;
  int GetDisplayState() override;
};

class CButton_DefaultT014 : public CButton {
 public:
  using CButton::CButton;
  int ResetToDefault() override;
};

// The defaults of a layout and of every layout below it, whatever kind the layout is.
class CUICmd_Default_T014 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectLayouts(const std::string& layout, FeatureList& layouts) override;
};

void RegisterWatermarkTabClasses();

}  // namespace Qvpf
