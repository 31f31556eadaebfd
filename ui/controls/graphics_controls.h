// The Graphics tab's controls with something of their own, and the mailbox number box.
//
// - CListBox_GraphicsMode: a colour-correction list that is hidden while "GraphicsMode" is
//   "General"; its display info asks CCstHandler_GraphicsMode, which answers "hidden" (level 9) in
//   that mode and the page's handler otherwise.
// - CCheckBox_TonerSave / CComboBox_TonerSave: the caption static "TXT_T005_TonerSave" follows the
//   control's state when its feature is "TonerSaveTitle" (check box) or "TonerSaveTitleComboBox"
//   (combo box).
// - CButton_DefaultColor / CButton_DefaultProFile: the colour profiles ("MonitorICCSetting",
//   "InputImageICCSetting") are emptied before the page's reset.
// - CEditBox_AppZoomValue: the typed zoom is checked only on the Graphics tab ("CurrentDisplay"
//   holding "TAB_T005_Graphics") while the box is shown normally, disabled or hidden (states 0, 6,
//   7); a refused text brings message 1 and keeps the page. Everywhere else the check passes and
//   writes nothing: nothing was typed there, and writing the empty box's number would change the zoom.
// - CEditBox_MailBoxNumber: an empty box is a valid "no number" and the number 0 shows as an empty
//   box; a number outside the limits loses its last typed digit in the box and is refused, and one
//   beyond 32 bits is out of range (never wrapped into it).
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

class CCstHandler_GraphicsMode : public CCstHandler_Override {
 public:
  CCstHandler_GraphicsMode(ICstHandler* inner, IDataMgr_UI* dataMgr) : CCstHandler_Override(inner), dataMgr_(dataMgr) {}

  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
};

class CListBox_GraphicsMode : public CListBox {
 public:
  using CListBox::CListBox;
  ~CListBox_GraphicsMode() override;

  bool Initialize(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_GraphicsMode> handler_;
};

class CCheckBox_TonerSave : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  BOOL ShowByCurrentState() override;
};

class CComboBox_TonerSave : public CComboBox {
 public:
  using CComboBox::CComboBox;
  BOOL ShowByCurrentState() override;
};

class CButton_DefaultColor : public CButton {
 public:
  using CButton::CButton;
  int ResetToDefault() override;
};

class CButton_DefaultProFile : public CButton_DefaultColor {
 public:
  using CButton_DefaultColor::CButton_DefaultColor;
};

class CEditBox_AppZoomValue : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
  bool Validate() override;
};

class CEditBox_MailBoxNumber : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;

  void SetEditText(const std::u16string& text) override;
  bool IsInvalidNumber(std::u16string& text) override;
};

}  // namespace Qvpf
