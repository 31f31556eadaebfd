#include "ui/controls/unit_controls.h"

#include "platform/user/combo_box.h"
#include "platform/user/messages.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

constexpr char kTabMarginShift[] = "TabMarginShift";
constexpr char kTabMarginShiftValue[] = "TabMarginShiftValue";

bool ReadValue(IDataMgr_UI* dataMgr, const char* feature, std::string& value) {
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

// The template's shift value into the model, when the option stands for one.
void WriteTemplateShift(IDataMgr_UI* dataMgr, const std::string& option) {
  const int value = unit_rules::TemplateShiftValue(option);
  if (dataMgr && value >= 0) dataMgr->SetCurrentOptionInt(kTabMarginShiftValue, value);
}

}  // namespace

namespace unit_rules {

int TemplateShiftValue(const std::string& option) {
  if (option == "LetterTemplate" || option == "A4Template") return 127;
  if (option == "NoShift") return 0;
  return -1;
}

int WidenBound(int bound, int divisor, int decimals) {
  // The digits of the divisor below its leading one, counted without a logarithm (a divisor of 0 or
  // below has none).
  int digits = 0;
  for (long long d = divisor; d >= 10; d /= 10) ++digits;
  if (decimals < 0 || decimals >= digits) return bound;
  long long step = 5;
  for (int i = 0; i < digits - decimals - 1; ++i) step *= 10;
  const long long widened = bound > 0 ? bound + step : bound < 0 ? bound - step : bound;
  if (widened > INT32_MAX) return INT32_MAX;
  if (widened < INT32_MIN) return INT32_MIN;
  return static_cast<int>(widened);
}

}  // namespace unit_rules

int CCstHandler_UnitRule::GetFeatureState(const std::string& feature) {
  std::string value;
  if (ReadValue(dataMgr_, feature_, value) && (value == value_) != whenNot_) return level_;
  return CCstHandler_Override::GetFeatureState(feature);
}

int CCstHandler_TabMarginShift::GetFeatureState(const std::string& feature) {
  std::string value;
  if (!ReadValue(dataMgr_, kTabMarginShift, value) || value != "Custom") return kUnitLevelDimmed;
  return CCstHandler_Override::GetFeatureState(feature);
}

UINT CRadioButtons_TabMarginShiftUnits::GetStateFlags() {
  CCtrlBase::GetStateFlags();
  IDataMgr_UI* dataMgr = GetDataMgr();
  CDspInfo* info = GetDspInfo();
  std::string shift;
  if (!info || !ReadValue(dataMgr, kTabMarginShift, shift)) return 1;
  const char* unit = shift == "LetterTemplate" ? "Inches" : shift == "A4Template" ? "Millimeter" : nullptr;
  if (!unit) return 1;
  for (unsigned i = 0; i < info->GetCount(); ++i) {
    if (info->GetOptionName(i) != unit) continue;
    info->SetCurrentIndex(i);
    std::string current;
    // A plain write: the template decides the unit, no rule is asked.
    if (!ReadValue(dataMgr, info->GetFeatureName().c_str(), current) || current != unit)
      dataMgr->SetValue(info->GetFeatureName(), unit);
    break;
  }
  return 1;
}

LRESULT CSpinEditBox_TabMarginShiftValue::UpdateFromDspInfo(CMsgInfo* message) {
  std::string shift;
  if (ReadValue(GetDataMgr(), kTabMarginShift, shift)) WriteTemplateShift(GetDataMgr(), shift);
  return CSpinEditBox_Decimal::UpdateFromDspInfo(message);
}

int CButton_PrintPosition_Default::ResetToDefault() {
  CSystemUIInfo* context = GetContext();
  return CUICmd_Default_PrintPosition(GetDataMgr(), context ? context->SheetKind() : 0, GetTargetLayout()).Execute();
}

LRESULT CComboBox_TabMarginShift::ApplySelection(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  const LRESULT position = GetCtrlWindow() ? SendMessageW(GetCtrlWindow(), CB_GETCURSEL, 0, 0) : CB_ERR;
  const bool picked = info && position >= 0 && static_cast<unsigned>(position) < info->CountVisible();
  const unsigned chosen = picked ? info->VisibleToIndex(static_cast<unsigned>(position)) : 0;
  const bool wasCurrent = picked && info->GetCurrentIndex() == chosen;
  const LRESULT answer = CComboBox::ApplySelection(message);
  if (!picked) return answer;
  // The template counts when the rules took it or it already was the current one.
  const std::string& option = info->GetOptionName(chosen);
  std::string now;
  if (wasCurrent || (ReadValue(GetDataMgr(), info->GetFeatureName().c_str(), now) && now == option))
    WriteTemplateShift(GetDataMgr(), option);
  return answer;
}

void CSpinEditBox_CreepMarginSize::GetRange(int& maximum, int& minimum) {
  CSpinEditBox_Decimal::GetRange(maximum, minimum);
  const int divisor = GetDivisor();
  const int decimals = GetDecimalsShown();
  maximum = unit_rules::WidenBound(maximum, divisor, decimals);
  minimum = unit_rules::WidenBound(minimum, divisor, decimals);
}

bool CComboBox_CreepPaperType::Initialize(CToolTip* toolTip) {
  if (IDataMgr_UI* dataMgr = GetDataMgr()) {
    LONG size = 0;
    normalKnown_ = dataMgr->GetCurrentOptionValue("NormalPaperCreepSize", &size) == S_OK;
    if (normalKnown_) normalSize_ = size;
    thickKnown_ = dataMgr->GetCurrentOptionValue("ThickPaperCreepSize", &size) == S_OK;
    if (thickKnown_) thickSize_ = size;
  }
  return CComboBox::Initialize(toolTip);
}

void CComboBox_CreepPaperType::SyncCreepSize() {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr || info->GetCurrentIndex() >= info->GetCount()) return;
  const std::string& option = info->GetOptionName(info->GetCurrentIndex());
  if (option == "Normal" && normalKnown_) dataMgr->SetCurrentOptionInt("CreepSize", normalSize_);
  else if (option == "Thick" && thickKnown_) dataMgr->SetCurrentOptionInt("CreepSize", thickSize_);
}

BOOL CComboBox_CreepPaperType::ShowByCurrentState() {
  SyncCreepSize();
  return CCtrlBase::ShowByCurrentState();
}

LRESULT CComboBox_CreepPaperType::ApplySelection(CMsgInfo* message) {
  const LRESULT answer = CComboBox::ApplySelection(message);
  SyncCreepSize();
  return answer;
}

}  // namespace Qvpf
