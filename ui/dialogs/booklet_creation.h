// The booklet creation dialog's controls and the limit of a booklet's subset size.
//
// A booklet divided into custom subsets that the finisher folds and staples may not have more sheets
// per subset than the finisher folds at once: the number after the last "_" of the current
// "MaxBookletNumber" option (GetMaxBookletNumber). Three places keep to it:
// - choosing "CustomSubsets" (CCstHandler_Divide) or, on PS, "FoldAndStaple" (CCstHandler_BookletFinishing)
//   while the sheets exceed the limit lowers "SheetsPerSubsets" to the limit among the change's
//   solutions; the rules' answer is level 1 (on QNT the divide answer is level 3 naming the four
//   settings behind it);
// - typing too many sheets (CEditBox_SheetsPerSubsets) turns booklet finishing and folding off at
//   once, without a question: the box is the user's last word.
//
// The centre margin is kept in tenths of a millimetre and typed in millimetres or in inches (shown
// to hundredths, entered to tenths); the conversions round through CLengthUnit to whole millimetres
// and to tenths of an inch.
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"
#include "ui/controls/unit_controls.h"
#include "ui/controls/wrapped_ctrl.h"

namespace Qvpf {

class IDataMgr_UI;

// The number after the last "_" of the current "MaxBookletNumber" option (the whole name when it
// has no "_"), saturated at INT_MAX; 0 when the feature cannot be read or the text is no number.
int GetMaxBookletNumber(IDataMgr_UI* dataMgr);

// A divided, folded-and-stapled booklet whose "SheetsPerSubsets" exceeds GetMaxBookletNumber.
// False when "SheetsPerSubsets" cannot be read as a number.
bool IsBookletOverLimit(IDataMgr_UI* dataMgr);

// More sheets per subset than the booklet maximum; false when "SheetsPerSubsets" is no number.
bool AreSheetsOverBookletMaximum(IDataMgr_UI* dataMgr);

// "PageLayout" "Booklet", "Divide" "CustomSubsets" and more sheets per subset than the maximum: the
// part of the limit the divide, finishing and folding rules share (each adds the setting it watches).
bool IsDividedBookletOverMaximum(IDataMgr_UI* dataMgr);

// The centre margin between the box's units and the model's tenths of a millimetre. Units code 1
// (inches): the box holds hundredths of an inch, whose sign is dropped; to the model it rounds half
// up to whole millimetres, from the model to tenths of an inch (truncating when `rounding` is off).
// Code 0 passes the value; any other code gives 0.
int CenterMarginToModel(int value, int unitsCode);
int CenterMarginFromModel(int value, int unitsCode, bool rounding);

// Lowers "SheetsPerSubsets" to the booklet maximum when a change would break the limit.
class CCstHandler_BookletLimit : public CCstHandler_Override {
 public:
  CCstHandler_BookletLimit(ICstHandler* inner, IDataMgr_UI* dataMgr) : CCstHandler_Override(inner), dataMgr_(dataMgr) {}

  // The inner answer; when the change is caught, level 1.
  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  // The inner resolution; when it succeeds and the change is caught, "SheetsPerSubsets" = the maximum.
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

  // Whether the change of `feature` to `option` breaks the limit.
  virtual bool IsCaught(const std::string& feature, const std::string& option) = 0;

 protected:
  IDataMgr_UI* dataMgr_;
};

// "Divide" to "CustomSubsets" of a folded-and-stapled booklet. On QNT the answer is level 3 with
// the sheets, the page layout, the divide and the finishing as its reasons.
class CCstHandler_Divide : public CCstHandler_BookletLimit {
 public:
  using CCstHandler_BookletLimit::CCstHandler_BookletLimit;
  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  bool IsCaught(const std::string& feature, const std::string& option) override;
};

// "BookletFinishing" to "FoldAndStaple" of a divided booklet; on PS only.
class CCstHandler_BookletFinishing : public CCstHandler_BookletLimit {
 public:
  using CCstHandler_BookletLimit::CCstHandler_BookletLimit;
  bool IsCaught(const std::string& feature, const std::string& option) override;
};

// The centre margin in the chosen units (see CenterMarginToModel); rounding from the model only
// strictly inside the display info's range, so that the limits show as they are.
class CSpinEditBox_CenterMarginWidth : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  int ToModel(int value) override;
  int FromModel(int value) override;
};

class CRadioButtons_BookletCreationUnits : public CWrappedCtrl<CRadioButtons_Units, CCstHandler_BookletCreationUnits> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CStaticText_BookletCreationUnits : public CWrappedCtrl<CStaticText_Units, CCstHandler_BookletCreationUnitsText> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CRadioButtons_Divide : public CWrappedCtrl<CRadioButtons, CCstHandler_Divide> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CRadioButtons_BookletFinishing : public CWrappedCtrl<CRadioButtons, CCstHandler_BookletFinishing> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

// After the typed number is stored, a subset over the limit turns "BookletFinishing" and
// "FoldingType" "Off" with plain writes.
class CEditBox_SheetsPerSubsets : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
};

// Fills the control maker table with the classes above. Called by RegisterDialogClasses.
void RegisterBookletCreationClasses();

}  // namespace Qvpf
