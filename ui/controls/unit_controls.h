// The unit, shift and creep controls: value boxes paired with a units choice and a units text whose
// state depends on another setting the description's rules do not tie them to.
//
// - Each wrapped control binds as its family does, then makes its display info again over a
//   constraint handler of its own (CWrappedCtrl) that overrides the feature's level:
//   print-position units hidden (9) while "PrintPosition" is "NotAdjust"; booklet units dimmed (8)
//   while "PageLayout" reads and is not "Booklet", the booklet units text while "CenterMargin" is
//   "Off"; the tab-margin-shift controls dimmed unless "TabMarginShift" reads "Custom"; the creep
//   units dimmed while "Creep" is "Off". A setting that cannot be read keeps the inner answer (the
//   tab margin shift is dimmed then: its value means nothing without a template).
// - CButton_PrintPosition_Default: the reset of its layout's print-position features.
// - Tab margin shift: a letter or A4 template sets the shift value to 127 and, at the next refresh,
//   the units to inches or millimetres; "NoShift" sets the value to 0 and leaves the units.
// - Creep: the size box accepts a value that rounds to a limit (the range widened by half a unit of
//   the first hidden digit), and the paper type copies the normal or thick creep size, read once when
//   the combo binds, into "CreepSize".
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"
#include "ui/controls/wrapped_ctrl.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

// The level the wrappers give: dimmed and hidden.
inline constexpr int kUnitLevelDimmed = 8;
inline constexpr int kUnitLevelHidden = 9;

// A wrapper whose level is `level` while `feature` reads `value` (or, with `whenNot`, reads
// something else), the inner handler's answer otherwise.
class CCstHandler_UnitRule : public CCstHandler_Override {
 public:
  CCstHandler_UnitRule(ICstHandler* inner, IDataMgr_UI* dataMgr, const char* feature, const char* value, bool whenNot,
                       int level)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), feature_(feature), value_(value), whenNot_(whenNot),
        level_(level) {}

  int GetFeatureState(const std::string& feature) override;

 protected:
  IDataMgr_UI* dataMgr_;

 private:
  const char* feature_;
  const char* value_;
  bool whenNot_;
  int level_;
};

class CCstHandler_PrintPositionUnits : public CCstHandler_UnitRule {
 public:
  CCstHandler_PrintPositionUnits(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_UnitRule(inner, dataMgr, "PrintPosition", "NotAdjust", false, kUnitLevelHidden) {}
};

class CCstHandler_BookletFinishingUnits : public CCstHandler_UnitRule {
 public:
  CCstHandler_BookletFinishingUnits(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_UnitRule(inner, dataMgr, "PageLayout", "Booklet", true, kUnitLevelDimmed) {}
};

class CCstHandler_BookletCreationUnits : public CCstHandler_BookletFinishingUnits {
 public:
  using CCstHandler_BookletFinishingUnits::CCstHandler_BookletFinishingUnits;
};

class CCstHandler_BookletFinishingUnitsText : public CCstHandler_UnitRule {
 public:
  CCstHandler_BookletFinishingUnitsText(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_UnitRule(inner, dataMgr, "CenterMargin", "Off", false, kUnitLevelDimmed) {}
};

class CCstHandler_BookletCreationUnitsText : public CCstHandler_BookletFinishingUnitsText {
 public:
  using CCstHandler_BookletFinishingUnitsText::CCstHandler_BookletFinishingUnitsText;
};

class CCstHandler_CreepSettingUnits : public CCstHandler_UnitRule {
 public:
  CCstHandler_CreepSettingUnits(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_UnitRule(inner, dataMgr, "Creep", "Off", false, kUnitLevelDimmed) {}
};

// Dimmed whenever "TabMarginShift" is not "Custom", unreadable included.
class CCstHandler_TabMarginShift : public CCstHandler_Override {
 public:
  CCstHandler_TabMarginShift(ICstHandler* inner, IDataMgr_UI* dataMgr) : CCstHandler_Override(inner), dataMgr_(dataMgr) {}

  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
};

class CRadioButtons_PrintPositionUnits : public CWrappedCtrl<CRadioButtons_Units, CCstHandler_PrintPositionUnits> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CStaticText_PrintPositionUnits : public CWrappedCtrl<CStaticText_Units, CCstHandler_PrintPositionUnits> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CRadioButtons_BookletFinishingUnits
    : public CWrappedCtrl<CRadioButtons_Units, CCstHandler_BookletFinishingUnits> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CStaticText_BookletFinishingUnits
    : public CWrappedCtrl<CStaticText_Units, CCstHandler_BookletFinishingUnitsText> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CRadioButtons_CreepSettingUnits : public CWrappedCtrl<CRadioButtons_Units, CCstHandler_CreepSettingUnits> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CStaticText_TabMarginShiftUnitsText : public CWrappedCtrl<CStaticText_Units, CCstHandler_TabMarginShift> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CRadioButtons_TabMarginShiftUnits : public CWrappedCtrl<CRadioButtons_Units, CCstHandler_TabMarginShift> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
  // The base flags; a letter template chooses "Inches", an A4 template "Millimeter" (a plain write
  // when it differs); always 1, so the texts are rewritten at every refresh.
  UINT GetStateFlags() override;
};

class CSpinEditBox_TabMarginShiftValue : public CWrappedCtrl<CSpinEditBox_Decimal, CCstHandler_TabMarginShift> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
  // The template's value (127 for a letter or A4 template, 0 for none) first, then the box's refresh.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
};

class CButton_PrintPosition_Default : public CButton {
 public:
  using CButton::CButton;
  // Every feature of the button's layout but the position picture back to its default.
  int ResetToDefault() override;
};

class CComboBox_TabMarginShift : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // The combo's choice; a choice that took (or was already current) sets the template's value.
  LRESULT ApplySelection(CMsgInfo* message) override;
};

class CSpinEditBox_CreepMarginSize : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  // The decimal range, each non-zero bound moved away from zero by half a unit of the first hidden
  // digit.
  void GetRange(int& maximum, int& minimum) override;
};

class CComboBox_CreepPaperType : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // The two creep sizes, read once, then the combo's binding.
  bool Initialize(CToolTip* toolTip) override;
  BOOL ShowByCurrentState() override;
  LRESULT ApplySelection(CMsgInfo* message) override;

 private:
  // "CreepSize" = the size of the current paper type when that size is known.
  void SyncCreepSize();

  std::int32_t normalSize_ = 0;
  std::int32_t thickSize_ = 0;
  bool normalKnown_ = false;
  bool thickKnown_ = false;
};

namespace unit_rules {

// The shift value a template stands for: 127 for "LetterTemplate" and "A4Template", 0 for
// "NoShift"; -1 for any other option (the value stays).
int TemplateShiftValue(const std::string& option);
// `bound` moved away from zero by half a unit of the first digit that `decimals` does not show of
// `divisor`; unchanged when every digit is shown or the divisor is below 10.
int WidenBound(int bound, int divisor, int decimals);

}  // namespace unit_rules

}  // namespace Qvpf
