// The installable-options dialog and the bidirectional-communication dialog.
//
// CListBox_OptionList: each row is a feature of the device's optional equipment (the options of
// the list's own feature name features), drawn as two columns: the row's name and the current
// setting of that feature. A double click steps that feature to its next selectable option through
// the rules; the vertical scroll bar shows only when rows do not fit.
// CStaticText_ProductName: the printer's driver name, bold.
// CComboBox_SettingsToChange, CButton_DefaultOptions: choose what to change, and put the options
// back to their defaults (creep sizes and the opening rules included).
// CRadioButtons_Option / CRadioButtons_BiDirectionalCommunication: switching communication on asks
// the device (CADCInfomationControl, mode 1). CButton_GetprinterInfomation asks it on a click;
// CEdit_ADCResult starts each opening of the dialog without an old result.
//
// Every change the user makes by hand here clears "NetworkAddress": the detected address no longer
// describes the configuration.
#pragma once

#include <string>

#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

class CListBox_OptionList : public CListBox {
 public:
  using CListBox::CListBox;

  BOOL ShowByCurrentState() override;
  // LBN_DBLCLK steps the row's feature; any other notification is the list's own.
  LRESULT OnCommand(CMsgInfo* message) override;
  void Refresh(UINT flags, bool valueChanged) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  // Only with the sheet's permission; a feature shown disabled or hidden is not stepped. True.
  virtual LRESULT OnItemDoubleClick(CMsgInfo* message);

  // The two texts of the row at visible position `position`.
  std::u16string LeftText(unsigned position);
  std::u16string RightText(unsigned position);
  int ItemHeight() const { return itemHeight_; }

 private:
  int itemHeight_ = 0;
};

class CStaticText_ProductName : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
};

class CComboBox_SettingsToChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
  LRESULT OnCommand(CMsgInfo* message) override;
  void Refresh(UINT flags, bool valueChanged) override;
};

class CButton_DefaultOptions : public CButton {
 public:
  using CButton::CButton;
  int ResetToDefault() override;
};

class CRadioButtons_Option : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  // The dialog item named by the layout item's "Resource" is checked.
  virtual bool IsOptionChecked(const std::string& layoutItem);
  // One request in mode 1 for the dialog, reported in the settings.
  virtual void QueryPrinterInformation();
};

class CRadioButtons_BiDirectionalCommunication : public CRadioButtons_Option {
 public:
  using CRadioButtons_Option::CRadioButtons_Option;
  LRESULT OnCommand(CMsgInfo* message) override;
};

class CEdit_ADCResult : public CEditBox {
 public:
  using CEditBox::CEditBox;
  LRESULT OnPageActivate(CMsgInfo* message) override;
};

class CButton_GetprinterInfomation : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// The dialog item of the "on" button of the bidirectional-communication group.
inline constexpr UINT kBidiOnItem = 30096;

}  // namespace Qvpf
