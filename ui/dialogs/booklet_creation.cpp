/*
 * Holds a stapled, divided booklet to the maximum sheets per subset and converts the centre margin
 * between the box's units and the model's. Small setting readers feed the limit predicates, which
 * build on one another from the sheet count up to the full stapled case. The rule hooks ask those
 * predicates about a choice being tested, then adjust the base class's reasons and solutions,
 * while the sheets field asks them about the settings already in force once it loses focus. All of
 * them share state only through the data manager, so each answer reflects the settings at that
 * moment.
 */
#include "ui/dialogs/booklet_creation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_info.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/units/length_unit.h"

namespace Qvpf {

namespace {

// Codes as GetUnitsCode() gives them. They do not match the CLengthUnit codes below: 1 is inches
// here but millimetres there, so the two sets must not be mixed.
constexpr int kUnitsMillimetres = 0;
constexpr int kUnitsInches = 1;
// CLengthUnit's codes.
constexpr int kLengthMicrometres = 0;
constexpr int kLengthMillimetres = 1;
constexpr int kLengthInchUnits = 2;
// A booklet's limit is answered at level 1; on QNT the divide answer names its reasons at level 3.
constexpr int kLimitLevel = 1;
constexpr int kLimitLevelQnt = 3;

// A null manager or a failed read counts as "not this option", which lets the callers below go
// without null checks of their own.
bool Is(IDataMgr_UI* dataMgr, const char* feature, const char* option) {
  std::string value;
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK && value == option;
}

// The leading decimal digits of `text`, saturated at INT_MAX; false without any digit.
bool ReadSaturated(std::string_view text, int& number) {
  long long value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Clamping at every digit keeps the next multiplication by 10 within long long, however long
    // the text is.
    value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    ++digits;
  }
  number = static_cast<int>(value);
  return digits > 0;
}

// "SheetsPerSubsets" as a whole number made of digits only.
bool ReadSheets(IDataMgr_UI* dataMgr, int& sheets) {
  std::string text;
  if (!dataMgr || dataMgr->GetValue("SheetsPerSubsets", text) != S_OK || text.empty()) return false;
  // Stricter than the maximum's reader: "12a" is refused here, where ReadSaturated alone would
  // take 12. Refused text never counts as over the limit.
  if (text.find_first_not_of("0123456789") != std::string::npos) return false;
  return ReadSaturated(text, sheets);
}

}  // namespace

// Takes the number after the last underscore, or the whole option without one: "A_15" and "15"
// both give 15. An unreadable option gives 0, and against 0 every positive sheet count is over.
int GetMaxBookletNumber(IDataMgr_UI* dataMgr) {
  std::string option;
  if (!dataMgr || dataMgr->GetValue("MaxBookletNumber", option) != S_OK) return 0;
  const std::size_t underscore = option.rfind('_');
  int maximum = 0;
  if (!ReadSaturated(underscore == std::string::npos ? option : option.substr(underscore + 1), maximum)) return 0;
  return maximum;
}

// The maximum itself is allowed: with 15, a count of 15 passes and 16 is over.
bool AreSheetsOverBookletMaximum(IDataMgr_UI* dataMgr) {
  int sheets = 0;
  return ReadSheets(dataMgr, sheets) && GetMaxBookletNumber(dataMgr) < sheets;
}

// Leaves the finishing out, so that the finishing hook can ask about "FoldAndStaple" before it is
// set.
bool IsDividedBookletOverMaximum(IDataMgr_UI* dataMgr) {
  return Is(dataMgr, "PageLayout", "Booklet") && Is(dataMgr, "Divide", "CustomSubsets") &&
         AreSheetsOverBookletMaximum(dataMgr);
}

bool IsBookletOverLimit(IDataMgr_UI* dataMgr) {
  return Is(dataMgr, "BookletFinishing", "FoldAndStaple") && IsDividedBookletOverMaximum(dataMgr);
}

// The model counts tenths of a millimetre, so millimetre values pass unchanged. An unknown units
// code gives 0.
int CenterMarginToModel(int value, int unitsCode) {
  if (unitsCode == kUnitsMillimetres) return value;
  if (unitsCode != kUnitsInches) return 0;
  // Widened before the sign is dropped and the value scaled, since INT_MIN has no positive int and
  // the product can exceed one. A box value of 5 becomes 5000.
  const long long inchUnits = std::llabs(static_cast<long long>(value)) * 1000;
  try {
    CLengthUnit length(static_cast<std::uint32_t>(std::min<long long>(inchUnits, UINT32_MAX)), kLengthInchUnits, '.');
    // Scales to the model's tenths: a converted 25000 becomes 25, then 250, which is 25 mm.
    return static_cast<int>(length.GetRounded(0, kLengthMillimetres) / 1000 * 10);
  } catch (const std::out_of_range&) {
    // Longer than any margin: the box's range check refuses it.
    return INT_MAX;
  }
}

int CenterMarginFromModel(int value, int unitsCode, bool rounding) {
  if (unitsCode == kUnitsMillimetres) return value;
  if (unitsCode != kUnitsInches) return 0;
  // Tenths of a millimetre to micrometres: 130 becomes 13000, or 13 mm.
  const long long micrometres = std::llabs(static_cast<long long>(value)) * 100;
  try {
    CLengthUnit length(static_cast<std::uint32_t>(std::min<long long>(micrometres, UINT32_MAX)), kLengthMicrometres,
                       '.');
    length.SetRounding(rounding);
    return static_cast<int>(length.GetRounded(1, kLengthInchUnits) / 10000 * 10);
  } catch (const std::out_of_range&) {
    return INT_MAX;
  }
}

// ---- the limit's rule hooks

bool CCstHandler_BookletLimit::WhyConstrained(int a, int b, const std::string& feature, const std::string& option,
                                              CWhyCstInfo& why) {
  // The base decides whether there is a constraint at all; this hook only changes the level of one
  // that IsCaught recognises.
  if (!CCstHandler_Override::WhyConstrained(a, b, feature, option, why)) return false;
  if (IsCaught(feature, option)) why.SetLevel(kLimitLevel);
  return true;
}

bool CCstHandler_BookletLimit::ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                                             CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::ResolveChange(a, b, feature, option, solutions)) return false;
  // Offers the largest permitted count as the way out: 20 sheets against a maximum of 15 propose
  // "15".
  if (IsCaught(feature, option)) solutions.SetSolution("SheetsPerSubsets", std::to_string(GetMaxBookletNumber(dataMgr_)));
  return true;
}

bool CCstHandler_Divide::WhyConstrained(int a, int b, const std::string& feature, const std::string& option,
                                        CWhyCstInfo& why) {
  if (!CCstHandler_BookletLimit::WhyConstrained(a, b, feature, option, why)) return false;
  if (!Is(dataMgr_, "PDLKind", "QNT") || !IsCaught(feature, option)) return true;
  std::string sheets;
  // The result needs no check: IsCaught has just read this same setting as a number.
  dataMgr_->GetValue("SheetsPerSubsets", sheets);
  // Replaces the level the parent hook set a moment ago, so this must follow the parent's call.
  why.SetLevel(kLimitLevelQnt);
  why.AddReason("SheetsPerSubsets", sheets, 0);
  why.AddReason("PageLayout", "Booklet", 0);
  why.AddReason("Divide", "CustomSubsets", 0);
  why.AddReason("BookletFinishing", "FoldAndStaple", 0);
  return true;
}

// Tests the option being asked about, not the current "Divide", which may still hold another
// value. That is why IsDividedBookletOverMaximum cannot serve here.
bool CCstHandler_Divide::IsCaught(const std::string& feature, const std::string& option) {
  if (feature != "Divide" || option != "CustomSubsets") return false;
  return Is(dataMgr_, "PageLayout", "Booklet") && Is(dataMgr_, "BookletFinishing", "FoldAndStaple") &&
         AreSheetsOverBookletMaximum(dataMgr_);
}

bool CCstHandler_BookletFinishing::IsCaught(const std::string& feature, const std::string& option) {
  return Is(dataMgr_, "PDLKind", "PS") && feature == "BookletFinishing" && option == "FoldAndStaple" &&
         IsDividedBookletOverMaximum(dataMgr_);
}

// ---- the controls

int CSpinEditBox_CenterMarginWidth::ToModel(int value) { return CenterMarginToModel(value, GetUnitsCode()); }

int CSpinEditBox_CenterMarginWidth::FromModel(int value) {
  // Both limits are excluded: a value equal to the minimum or maximum is converted with rounding
  // off.
  const bool inside = value > GetMinValue() && value < GetMaxValue();
  return CenterMarginFromModel(value, GetUnitsCode(), inside);
}

LRESULT CEditBox_SheetsPerSubsets::OnEditKillFocus(CMsgInfo* message) {
  // The base handler goes first, so the limit is checked against the settings as it leaves them.
  const LRESULT result = CEditBox_Value::OnEditKillFocus(message);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // True only with a data manager present, so the writes below need no null check.
  if (IsBookletOverLimit(dataMgr)) {
    dataMgr->SetValue("BookletFinishing", "Off");
    dataMgr->SetValue("FoldingType", "Off");
  }
  return result;
}

void RegisterBookletCreationClasses() {
  // The names are literals, so their views stay valid after this local table is gone.
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CSpinEditBox_CenterMarginWidth", &MakePlain<CSpinEditBox_CenterMarginWidth, 0, 10, true>},
      {"CRadioButtons_BookletCreationUnits", &MakePlain<CRadioButtons_BookletCreationUnits, 3>},
      {"CStaticText_BookletCreationUnits", &MakeWithPageLayout<CStaticText_BookletCreationUnits, 0>},
      {"CRadioButtons_Divide", &MakePlain<CRadioButtons_Divide, 3>},
      {"CRadioButtons_BookletFinishing", &MakePlain<CRadioButtons_BookletFinishing, 3>},
      {"CEditBox_SheetsPerSubsets", &MakePlain<CEditBox_SheetsPerSubsets>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
