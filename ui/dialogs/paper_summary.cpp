/*
 * Turns the current paper settings into the text of a read-only summary box and adds paper details
 * to input-bin menu items. A refresh runs from UpdateFromDspInfo, which first brings the
 * "InputBin" display info up to date and then has BuildSummary collect the lines in a fixed order.
 * The line helpers return false to drop a line and overwrite one shared buffer, so each result is
 * added before the next helper runs. Failed reads become empty strings in the small lookup
 * helpers, and the line helpers treat empty as nothing to show.
 */
#include "ui/dialogs/paper_summary.h"

#include <vector>

#include "framework/description/support/text_format.h"
#include "platform/user/window.h"
#include "ui/controls/tray_texts.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/paper_output_controls.h"

namespace Qvpf {

namespace {

constexpr UINT kMixedSizeLabel = 3038;
constexpr UINT kTrayLabel = 3039;
constexpr UINT kFrontCoverLabel = 3040;
constexpr UINT kBackCoverLabel = 3041;
constexpr UINT kSeparatorsLabel = 3042;
constexpr UINT kTransparencyLabel = 3043;
constexpr UINT kAutoTransparencyText = 3044;

}  // namespace

CEditBox_PaperSummary::CEditBox_PaperSummary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                             std::string layoutName)
    : CEditBox_Summary(context, dataMgr, parent, std::move(layoutName)),
      inputBin_(CreateDspInfo(dataMgr, "InputBin", nullptr)) {}

// A failed read clears whatever GetValue may have left behind, so callers can compare the result
// directly and need no status.
std::string CEditBox_PaperSummary::Value(const std::string& feature) {
  std::string value;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// The name "unknown" counts as no name, so that word never reaches the summary.
std::u16string CEditBox_PaperSummary::OptionText(const std::string& feature, const std::string& option) {
  std::u16string name;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !dataMgr->GetOptionDisplayName(feature, option, name) || name == u"unknown") return {};
  return FormatText(name);
}

// `text` is written only on success. Menu-style labels carry an accelerator mark, which has to go
// because an edit box would show it literally.
bool CEditBox_PaperSummary::LabelText(UINT id, std::u16string& text) {
  std::u16string label;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !dataMgr->GetResourceString(id, label) || label.empty()) return false;
  text = StripAccelerator(FormatText(label));
  return true;
}

bool CEditBox_PaperSummary::GetFeatureLineText(const std::string& feature, std::u16string& text) {
  const std::string bin = Value("InputBin");
  const bool printer = Value("pfsst_DeviceType") == "Printer";
  if (feature == "PaperColor" && !IsAutoBin(bin)) return false;
  // The type line appears for an automatic bin on any device, and on a printer also for a fixed
  // tray. "Bypass" fails either way: on a printer by the last test, elsewhere because it is
  // neither automatic nor on a printer. BuildSummary puts the bypass type on the tray line
  // instead.
  if (feature == "PaperType" && (!(IsAutoBin(bin) || printer) || (bin == "Bypass" && printer))) return false;
  std::u16string label;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !dataMgr->GetFeatureDisplayName(feature, label) || label.empty()) return false;
  const std::string option = Value(feature);
  const std::u16string value = OptionText(feature, option);
  if (option.empty() || value.empty()) return false;
  text = StripAccelerator(FormatText(label)) + u": " + value;
  if (feature == "PaperType") AppendTabStockNumber(dataMgr, option, text);
  return true;
}

// Finds the tray by option name in the "InputBin" list, even when the name comes from a cover or
// separator feature; a name missing from that list gives no details. The list position is then
// turned into a tray number, which completes the feature names: number 2 reads "PaperSize_Tray2",
// "PaperColor_Tray2" and "PaperType_Tray2".
bool CEditBox_PaperSummary::GetTrayDetailsText(const std::string& tray, std::u16string& text) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!IsBidiAutoStart(dataMgr) || !inputBin_) return false;
  unsigned index = 0;
  while (index < inputBin_->GetCount() && inputBin_->GetOptionName(index) != tray) ++index;
  if (index >= inputBin_->GetCount()) return false;
  const std::string n = std::to_string(TrayNumberOfBin(dataMgr, *inputBin_, index));
  std::u16string details, part;
  // Each getter fills `part` while the argument is evaluated, before the lambda body reads it. A
  // part that is absent is skipped together with its comma.
  auto add = [&](bool present) {
    if (!present) return;
    if (!details.empty()) details += u", ";
    details += part;
  };
  add(GetPaperSizeText(dataMgr, "PaperSize_Tray" + n, part));
  add(GetTrayPaperColorText(dataMgr, "PaperColor_Tray" + n, part));
  add(GetTrayPaperTypeText(dataMgr, "PaperType_Tray" + n, part));
  if (details.empty()) return false;
  text = std::move(details);
  return true;
}

std::u16string CEditBox_PaperSummary::TypeSuffix(const std::string& typeFeature) {
  const std::string type = Value(typeFeature);
  std::u16string name = OptionText(typeFeature, type);
  if (name.empty()) return {};
  AppendTabStockNumber(GetDataMgr(), type, name);
  return u", " + name;
}

// The brackets are display names of two pseudo-features, so they can follow the language; one
// without a name simply stays empty.
std::u16string CEditBox_PaperSummary::Bracketed(const std::u16string& details) {
  std::u16string left, right;
  if (IDataMgr_UI* dataMgr = GetDataMgr()) {
    dataMgr->GetFeatureDisplayName("Parentheses_Left", left);
    dataMgr->GetFeatureDisplayName("Parentheses_Right", right);
  }
  return left + details + right;
}

// The line is dropped only when the switch is empty or "Off", or when the label is missing; every
// other switch value counts as on. An unnamed tray still leaves the label in place.
bool CEditBox_PaperSummary::CoverLine(const char* switchFeature, const char* trayFeature, UINT label,
                                      std::u16string& line) {
  const std::string on = Value(switchFeature);
  if (on.empty() || on == "Off" || !LabelText(label, line)) return false;
  const std::string tray = Value(trayFeature);
  line += u": " + OptionText(trayFeature, tray);
  std::u16string details;
  if (tray == "Bypass") line += TypeSuffix("BypassPaperType");
  else if (tray == "Interposer") {
    // The interposer adds a paper type only for "TabStock"; with any other type the line ends at
    // the tray name.
    if (Value("InterposerPaperType") == "TabStock") line += u", " + OptionText("InterposerPaperType", "TabStock");
  } else if (GetTrayDetailsText(tray, details)) {
    line += Bracketed(details);
  }
  return true;
}

bool CEditBox_PaperSummary::TransparencyLine(std::u16string& line) {
  const std::string separators = Value("SeparatorOptions");
  if (separators.empty() || separators == "None" || !LabelText(kTransparencyLabel, line)) return false;
  line += u": ";
  const std::string tray = Value("OHPPaperTray");
  std::u16string details;
  if (tray == "Auto") {
    std::u16string automatic;
    // The data manager needs no test here: without one `separators` would have been empty and the
    // function would have returned.
    if (GetDataMgr()->GetResourceString(kAutoTransparencyText, automatic)) line += automatic;
  } else if (tray == "Bypass") {
    line += OptionText("OHPPaperTray", tray) + TypeSuffix(Value("PDLKind") == "PS" ? "OHPPaperType" : "BypassPaperType");
  } else {
    line += OptionText("OHPPaperTray", tray);
    if (GetTrayDetailsText(tray, details)) line += Bracketed(details);
  }
  return true;
}

std::u16string CEditBox_PaperSummary::BuildSummary() {
  std::u16string summary, line;
  // The separator goes in front of every line but the first, so dropped lines leave no blank rows
  // and the text has no trailing break.
  auto add = [&summary](const std::u16string& text) {
    if (!summary.empty()) summary += u"\r\n";
    summary += text;
  };
  if (GetFeatureLineText("PaperSize", line)) add(line);
  // The fax test has to stay after the size line and before all the others, since a fax job shows
  // the size alone.
  if (Value("JobType") == "Fax") return summary;
  if (Value("EnableMixSizePrint") == "True" && LabelText(kMixedSizeLabel, line)) {
    line += u": ";
    std::string partner;
    if (GetMixedSizePartnerPaper(Value("PaperSize"), partner)) line += OptionText("PaperSize", partner);
    add(line);
  }
  if (GetFeatureLineText("PaperColor", line)) add(line);
  if (GetFeatureLineText("PaperType", line)) add(line);
  const std::string bin = Value("InputBin");
  if (bin == "Bypass") {
    const std::u16string name = OptionText("InputBin", bin);
    // Unlike other trays, the bypass tray gets no label: its own name starts the line, and without
    // a name the whole line is dropped, type included.
    if (!name.empty()) add(name + TypeSuffix(Value("PDLKind") == "PS" ? "PaperType" : "BypassPaperType"));
  } else if (!bin.empty() && !IsAutoBin(bin) && LabelText(kTrayLabel, line)) {
    std::u16string details;
    line += u": " + OptionText("InputBin", bin);
    if (GetTrayDetailsText(bin, details)) line += Bracketed(details);
    add(line);
  }
  if (CoverLine("AddFrontCover", "FrontCoverTray", kFrontCoverLabel, line)) add(line);
  if (CoverLine("AddBackCover", "BackCoverTray", kBackCoverLabel, line)) add(line);
  if (CoverLine("InsertSeparators", "SeparatorTray", kSeparatorsLabel, line)) add(line);
  if (TransparencyLine(line)) add(line);
  return summary;
}

LRESULT CEditBox_PaperSummary::UpdateFromDspInfo(CMsgInfo*) {
  SetText();
  GetStateFlags();
  // This must come before BuildSummary, because GetTrayDetailsText searches this list for the
  // tray.
  if (inputBin_) inputBin_->Update("InputBin");
  const std::u16string summary = BuildSummary();
  // The text is set even when the summary is empty, which clears what an earlier refresh showed.
  if (HWND window = GetCtrlWindow()) SetWindowTextW(window, summary.c_str());
  ShowByCurrentState();
  return 1;
}

std::string CEditBox_PaperSummary::GetSummaryMenuName() {
  // A box of this class under any other layout name gets no menu.
  if (GetLayoutName() != "EDT_T003_PaperSummary") return {};
  return SummaryMenuUnlessDisabled(GetDataMgr(), GetDlgWindow(), "BTN_T003_SelectPaper", "MN_SelectPaper");
}

std::u16string CMenuItems_InputBin::GetItemText(unsigned index) {
  // Every call counts, also one that returns early below or asks for the same index again.
  ++builtItems_;
  std::u16string text = CMenuItems::GetItemText(index);
  CDspInfo* info = GetDspInfo();
  if (!info || index >= info->GetCount()) return text;
  const std::string& option = info->GetOptionName(index);
  if (IsAutoBin(option) || option == "Bypass") return text;
  const std::u16string details = GetTrayMenuDetails(GetDataMgr(), TrayNumberOfBin(GetDataMgr(), *info, index));
  if (!details.empty()) text += u" - " + details;
  return text;
}

}  // namespace Qvpf
