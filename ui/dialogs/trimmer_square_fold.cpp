/*
 * Turns the stored trim width, the part cut off, into the width left of half the long edge, and
 * back. CDspInfo_TrimWidth runs each load, store, change and bound through ConvertTrimWidth; the
 * spin box and the range text each create such an info in Initialize and read their limits from
 * it. The conversion rests on HalfLongEdge, which depends on "BookletTrim" and on the edge that
 * the dialog's OnOK stored earlier. RegisterTrimmerClasses ties the control classes to the names
 * they are made by.
 */
#include "ui/dialogs/trimmer_square_fold.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/length_units.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/format_decimal_value.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/dialogs/text_inserts.h"

namespace Qvpf {

namespace {

constexpr std::size_t kRangeTextLength = 128;
constexpr std::size_t kTrimmingTextLength = 256;

bool ReadValue(IDataMgr_UI* dataMgr, const std::string& feature, std::string& value) {
  // A missing data manager counts as an unreadable setting, so callers need no null check of their
  // own before reading.
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

bool IsInches(IDataMgr_UI* dataMgr) {
  std::string units;
  return ReadValue(dataMgr, "Units", units) && units == "Inches";
}

std::u16string Separator(IDataMgr_UI* dataMgr) {
  std::u16string separator;
  if (!dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", separator) != S_OK) separator.clear();
  // An unreadable or empty separator falls back to a point, so a number is not shown with its
  // digits run together.
  return separator.empty() ? u"." : separator;
}

// Half the reference length, tenths of a millimetre; false when it cannot be found.
bool HalfLongEdge(IDataMgr_UI* dataMgr, long long& half) {
  std::string trim;
  if (!ReadValue(dataMgr, "BookletTrim", trim)) return false;
  long long edge = 0;
  LONG remembered = 0;
  // The remembered edge is read just while trimming is off; with trimming on, remembered stays 0
  // and the reference paper is used. A failed read ends the search instead of falling back to the
  // paper.
  if (trim == "Off" && dataMgr->GetCurrentOptionValue("TrimWidthLongEdgeSize", &remembered) != S_OK) return false;
  // Trimming off uses the edge remembered at the last OK while trimming; before any such OK the
  // reference paper stands in, so that the width shows against the paper, not as a negative length.
  if (trim == "Off" && remembered > 0)
    edge = remembered;
  else if (!GetReferenceLongEdge(dataMgr, edge))
    return false;
  // Whole division: an edge of 4200 gives 2100, and an odd edge of 4315 gives 2157.
  half = edge / 2;
  return true;
}

// The callers compute in long long, so an extreme setting ends at the int limits instead of
// overflowing.
int ClampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The magnitude of tenths of a millimetre as shown: one decimal, or hundredths of an inch with two.
std::u16string BoundText(int tenths, bool inches, std::u16string_view separator) {
  // The unit is converted before formatting: 254 tenths are 25.4 mm, or 100 hundredths of an inch,
  // shown as "1.00".
  const long long shown = inches ? TenthMmToHundredthInch(tenths) : tenths;
  // Negated in long long, so that even INT_MIN has a magnitude.
  const long long magnitude = shown < 0 ? -shown : shown;
  return inches ? FormatDecimalValue(magnitude, 100, 2, separator) : FormatDecimalValue(magnitude, 10, 1, separator);
}

// Paper names as the "PaperSize" setting holds them. The check box compares them exactly,
// including case.
constexpr const char* kStandardPapers[] = {"A3", "A4", "A5", "B4", "B5", "Statement", "Letter", "Tabloid"};

}  // namespace

bool GetReferenceLongEdge(IDataMgr_UI* dataMgr, long long& tenths) {
  // Two reads in a row: the first gives the name of a setting, the second reads the paper from
  // that setting. tenths is left untouched on each failing path.
  std::string setting, paper;
  if (!ReadValue(dataMgr, "StandardPaperSize", setting) || setting.empty() || !ReadValue(dataMgr, setting, paper))
    return false;
  std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(dataMgr->GetModelMgr(), paper));
  if (!info) return false;
  const long long longer = std::max<long long>(info->PaperWidth(), info->PaperLength());
  // A paper without a size would give a half edge of 0 and from it negative widths, so it counts
  // as not found.
  if (longer <= 0) return false;
  // Rounds to the nearest tenth of a millimetre: 279449 gives 2794 and 279450 gives 2795.
  tenths = (longer + 50) / 100;
  return true;
}

int ConvertTrimWidth(int value, IDataMgr_UI* dataMgr) {
  long long half = 0;
  if (!HalfLongEdge(dataMgr, half)) return 0;
  // With half an edge of 2100, a stored 150 is shown as 1950, and 1950 is stored as 150 again.
  return ClampToInt(half - value);
}

// ---- the display info

int CDspInfo_TrimWidth::GetMaxValue() const { return ConvertTrimWidth(CDspInfo_Value::GetMinValue(), dataMgr_); }

// Subtracting from H reverses the order, so each bound comes from the opposite base bound. With H
// at 2100, a stored range of 0 to 300 shows as 1800 to 2100.
int CDspInfo_TrimWidth::GetMinValue() const { return ConvertTrimWidth(CDspInfo_Value::GetMaxValue(), dataMgr_); }

bool CDspInfo_TrimWidth::LoadValue() {
  LONG stored = 0;
  if (!dataMgr_ || dataMgr_->GetCurrentOptionValue(feature_, &stored) != S_OK) return false;
  const int shown = ConvertTrimWidth(stored, dataMgr_);
  // True means that the shown number changed; an unchanged number and an unreadable setting both
  // give false.
  if (shown == GetNumber()) return false;
  SetNumber(shown);
  return true;
}

bool CDspInfo_TrimWidth::StoreValue() {
  if (!dataMgr_) return false;
  LONG stored = 0;
  // Compares as shown, not as stored: with H at 2100, a stored 150 matches a shown 1950 and
  // nothing is written. So false does not by itself mean a failure.
  if (dataMgr_->GetCurrentOptionValue(feature_, &stored) == S_OK && GetNumber() == ConvertTrimWidth(stored, dataMgr_))
    return false;
  return dataMgr_->SetCurrentOptionInt(feature_, ConvertTrimWidth(GetNumber(), dataMgr_)) == S_OK;
}

bool CDspInfo_TrimWidth::ChangeValue(CCstMessageCreator* creator, int number) {
  if (number == GetNumber() || !dataMgr_) return false;
  // The number is set before the rules run, so code that reads this info during ChangeOptionInt
  // sees the new one. The check above stops a repeated number from running the rules again.
  SetNumber(number);
  return dataMgr_->ChangeOptionInt(feature_, ConvertTrimWidth(number, dataMgr_), GetCstHandler(), creator);
}

// ---- the spin box

bool CSpinEditBox_TrimWidth::Initialize(CToolTip* toolTip) {
  // A second call must not replace the info, which by then may hold the user's number.
  if (HasDspInfo()) return true;
  const bool available = CSpinEditBox_Decimal::Initialize(toolTip);
  auto info = std::make_unique<CDspInfo_TrimWidth>(GetDataMgr(), nullptr);
  // The feature is bound before the info is handed over, since loading and storing go through it.
  info->BindFeature(LayoutFeature());
  SetDspInfo(std::move(info));
  return available;
}

std::u16string CSpinEditBox_TrimWidth::RangeMessageLabel(std::u16string label) {
  if (const std::size_t at = label.find(u"%s"); at != std::u16string::npos) label.erase(at);
  if (const std::size_t at = label.find(u'\n'); at != std::u16string::npos) label.erase(at);
  // This drops the last word, or what is left of it after the cuts above. "Trim Width (%s)"
  // becomes "Trim Width (", then "Trim Width ", and ends as "Trim Width". A label without a blank
  // passes unchanged.
  if (const std::size_t at = label.rfind(u' '); at != std::u16string::npos) label.erase(at + 1);
  // The message puts its own punctuation after the name: no blank may stand before it.
  while (!label.empty() && label.back() == u' ') label.pop_back();
  return label;
}

void CSpinEditBox_TrimWidth::ShowInputError() {
  std::u16string low, high;
  FormatRange(low, high);
  CCstMessage_01 message(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  // The accelerator mark is removed before the label is cut, so that the message shows the caption
  // as plain text with the limits FormatRange gave.
  message.ShowWithArgs(RangeMessageLabel(StripAccelerator(FormatText(GetFeatureDisplayName()))), low, high);
}

// ---- the texts

bool CStaticText_DisplayTrimWidth::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CStaticText::Initialize(toolTip);
  // The text edits nothing; it has an info of its own because the converted limits come from
  // there.
  auto info = std::make_unique<CDspInfo_TrimWidth>(GetDataMgr(), nullptr);
  info->BindFeature(LayoutFeature());
  SetDspInfo(std::move(info));
  return available;
}

std::u16string CStaticText_DisplayTrimWidth::RangeText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CDspInfo* info = GetDspInfo();
  std::u16string format, unit;
  // Without a format the result is empty, and UpdateFromDspInfo then clears the text instead of
  // leaving an old range standing.
  if (!dataMgr || !info || !dataMgr->GetFeatureDisplayName("InputRange", format)) return {};
  const bool inches = IsInches(dataMgr);
  // A unit without a display name leaves an empty insert; the two limits are still shown.
  if (!dataMgr->GetFeatureDisplayName(inches ? "Units_Inches" : "Units_Millimeter", unit)) unit.clear();
  const std::u16string separator = Separator(dataMgr);
  // The order must match the "%s" inserts: lower, upper, unit. Limits of 1800 and 2100 in
  // millimetres go in as "180.0" and "210.0".
  return InsertTexts(format,
                     {BoundText(info->GetMinValue(), inches, separator),
                      BoundText(info->GetMaxValue(), inches, separator), unit},
                     kRangeTextLength);
}

LRESULT CStaticText_DisplayTrimWidth::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  // The text is set before the control is shown, so that no outdated range appears.
  if (HWND item = GetTextWindow()) SetWindowTextW(item, RangeText().c_str());
  ShowByCurrentState();
  return 1;
}

std::u16string CStaticText_TrimmingSize::TrimmingText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string format;
  LONG stored = 0;
  if (!dataMgr || !dataMgr->GetFeatureDisplayName(GetFeatureName(), format) ||
      dataMgr->GetCurrentOptionValue("TrimWidth", &stored) != S_OK)
    return {};
  const bool inches = IsInches(dataMgr);
  const std::u16string separator = Separator(dataMgr);
  // Takes the stored width as it is, without ConvertTrimWidth, because this text tells what is cut
  // off: 150 shows as "15.0" with "mm", or as "0.59" with the inch sign.
  const std::u16string number = inches ? FormatDecimalValue(TenthMmToHundredthInch(stored), 100, 2, separator)
                                       : FormatDecimalValue(stored, 10, 1, separator);
  return InsertNumberedTexts(format, {number, inches ? u"\"" : u"mm"}, kTrimmingTextLength);
}

LRESULT CStaticText_TrimmingSize::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  if (HWND item = GetTextWindow()) SetWindowTextW(item, TrimmingText().c_str());
  ShowByCurrentState();
  return 1;
}

// ---- the check box

LRESULT CCheckBox_TrimWidth::OnCommand(CMsgInfo* message) {
  HWND button = GetButtonWindow();
  // Read before the base handles the click, so that nothing the base does to the button can change
  // the answer.
  const bool checked = button && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  CCheckBox::OnCommand(message);
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string pdl, paper;
  // Read after the base's click, so that settings which the click moved are seen with their new
  // values.
  if (!ReadValue(dataMgr, "PDLKind", pdl) || !ReadValue(dataMgr, "PaperSize", paper)) return 0;
  if (checked && pdl == "PS" && std::none_of(std::begin(kStandardPapers), std::end(kStandardPapers),
                                             [&](const char* standard) { return paper == standard; }))
    dataMgr->SetValue("BookletOutputPaperSize", IsLetterPaperCountry() ? "Tabloid" : "A3");
  return 1;
}

// ---- the dialog

LRESULT CDlgTrimmerSquareFold::OnOK(CMsgInfo*) {
  std::string trim;
  // An input that does not validate leaves the dialog open, since EndDialog is not reached.
  if (!Validate() || !ReadValue(dataMgr_, "BookletTrim", trim)) return 0;
  long long edge = 0;
  // Remembers the edge for the time when trimming is switched off, when HalfLongEdge reads it
  // back. If the edge cannot be found, the old value stays and the dialog still closes.
  if (trim == "On" && GetReferenceLongEdge(dataMgr_, edge))
    dataMgr_->SetCurrentOptionInt("TrimWidthLongEdgeSize", ClampToInt(edge));
  EndDialog(GetWindow(), IDOK);
  return 0;
}

// ---- the maker table

namespace {

// The box takes its decimal places and factor from the catalogue row, which is why it has a maker
// of its own beside the shared templates.
std::unique_ptr<CCtrlBase> MakeTrimWidthBox(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  return std::make_unique<CSpinEditBox_TrimWidth>(a.context, a.dataMgr, a.parent, a.layoutName, row.places,
                                                  row.factor, true);
}

}  // namespace

void RegisterTrimmerClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CSpinEditBox_TrimWidth", &MakeTrimWidthBox},
      {"CStaticText_DisplayTrimWidth", &MakeWithPageLayout<CStaticText_DisplayTrimWidth, 0>},
      {"CStaticText_TrimmingSize", &MakeWithPageLayout<CStaticText_TrimmingSize, 0>},
      {"CCheckBox_TrimWidth", &MakePlain<CCheckBox_TrimWidth, 0>},
  };
  // The names are string literals, so their views stay valid after this local table is gone.
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
