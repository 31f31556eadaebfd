// The page-layout controls of the Layout/Watermark tab.
//
// - CRadioButtons_PageLayout lists every "PageLayout" option but "Booklet": a booklet is made on the
//   booklet dialog, and while "BookletLayout" is "On" the feature is written as "Booklet" whatever
//   button is checked. A value no button stands for checks the first.
// - CComboBox_ImageOrder / CIconicComboBox_ImageOrder: at 2 pages per sheet "Regular_Horz" and
//   "Converse_Horz" show strings 13423 and 13424 (the two pages side by side read as left-to-right
//   and right-to-left); otherwise the ordinary names. A change to or from 2 pages counts as a change
//   of the options, so the lists are filled again.
// - CButton_OpenBookletFinishing opens its dialog, then moves the focus on when the rules have
//   disabled its own feature meanwhile (a disabled button cannot keep it).
#pragma once

#include <string>

#include "ui/controls/combo_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class CDspInfo_PageLayout : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  ~CDspInfo_PageLayout() override;

  bool BindFeature(const std::string& feature) override;
  bool LoadValue() override;
  bool StoreValue() override;
};

class CDspInfo_ImageOrder : public CDspInfo_Select {
 public:
  CDspInfo_ImageOrder(IDataMgr_UI* dataMgr, ICstHandler* handler, std::u16string regularHorz,
                      std::u16string converseHorz)
      : CDspInfo_Select(dataMgr, handler),
        regularHorz_(std::move(regularHorz)),
        converseHorz_(std::move(converseHorz)) {}
  ~CDspInfo_ImageOrder() override;

  const std::u16string& GetOptionDisplayName(unsigned index) const override;
  // The base's answer, or true when the pages per sheet went to or from 2: the names changed.
  bool UpdateOptionStates() override;

 private:
  bool IsTwoUp() const;

  std::u16string regularHorz_;
  std::u16string converseHorz_;
  bool twoUp_ = false;
};

class CRadioButtons_PageLayout : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  bool Initialize(CToolTip* toolTip) override;
  // Page leave or OK: the buttons never choose "Booklet", so the booklet is written here.
  bool Validate() override;
};

class CComboBox_ImageOrder : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Initialize(CToolTip* toolTip) override;
};

class CIconicComboBox_ImageOrder : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_OpenBookletFinishing : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// Fills the maker table with the classes above. Called by RegisterDialogClasses.
void RegisterLayoutClasses();

}  // namespace Qvpf
