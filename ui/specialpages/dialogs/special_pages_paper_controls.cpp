/*
 * Runs the paper lists, pictures, summaries and default buttons of the cover, insert and exception
 * dialogs. Settings in the data manager are the shared state: a control writes its choice there,
 * and the helpers then carry it over to the other cover or switch the inserters off. In
 * multi-edit, MakePaperInfo supplies a list whose index 0 means "keep each value", backed by a
 * companion setting instead of the paper setting. The cover options work through a constraint
 * handler instead, which adds the back cover's paper to the solution of the change.
 */
#include "ui/specialpages/dialogs/special_pages_paper_controls.h"

#include <string_view>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_info.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/specialpages/dialogs/ui_cmd_default_sp.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

namespace {

constexpr UINT kIdsNoChange = 54210;
constexpr int kBitmapNoChange = 54227;
constexpr int kStateInvisible = 9;
constexpr const char* kNoChangeEntry = "NoChange";
constexpr const char* kCustomSize = "SpecifySize";

// The settings a cover's paper is made of, front and back, in the order they are copied.
constexpr const char* kFrontPaper[] = {"SPPaperSize", "SPPaperType", "SPPaperColor", "SPTray8Inserter",
                                       "OpenSPAdvancedPaperSelection"};
// Entries pair up by index with the front list, and the copy loops take their length from the
// front list alone. A setting added to one list therefore needs its partner at the same place in
// the other.
constexpr const char* kBackPaper[] = {"SPPaperSize2nd", "SPPaperType2nd", "SPPaperColor2nd", "SPTray8Inserter2nd",
                                      "OpenSPAdvancedPaperSelection2nd"};

// The length test comes first because the subtraction would wrap on a shorter name and substr
// would throw.
bool EndsWith2nd(std::string_view feature) { return feature.size() >= 3 && feature.substr(feature.size() - 3) == "2nd"; }

// The custom size of the cover or pages a paper setting belongs to, in whole millimetres.
std::u16string Millimetres(IDataMgr_UI* dataMgr, const std::string& feature) {
  LONG tenths = 0;
  if (!dataMgr || dataMgr->GetCurrentOptionValue(feature, &tenths) != S_OK) return u"?";
  // Integer division drops the fraction: 2159 tenths shows as "215". The result is plain ASCII, so
  // it can be widened character by character.
  const std::string text = std::to_string(tenths / 10);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

// Callers depend on the empty result for a null manager or a failed read: it equals neither "On"
// nor "Off", so a test for equality fails and a test for inequality succeeds.
std::string ReadSPSetting(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

bool IsOneOf(const std::string& feature, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (feature == name) return true;
  return false;
}

// With "210" and "297", "Custom (%s x %s mm)" becomes "Custom (210 x 297 mm)". Inserted text is
// not scanned again, and a third "%s" is copied as it stands.
std::u16string FillTwoTexts(const std::u16string& format, const std::u16string& first, const std::u16string& second) {
  std::u16string out;
  int filled = 0;
  for (std::size_t at = 0; at < format.size();) {
    if (filled < 2 && format.compare(at, 2, u"%s") == 0) {
      out += filled++ == 0 ? first : second;
      at += 2;
    } else {
      out += format[at++];
    }
  }
  return out;
}

bool IsSPMultiEdit() { return GetSPListInfoMap()->GetListInfo(0)->IsMultiEdit(); }

// A null manager ends here too, because its setting reads as empty and not as "Both". A value that
// cannot be read is skipped, leaving the target as it was, and the writes go straight to the
// settings in list order.
void CopyCoverPaper(IDataMgr_UI* dataMgr, bool frontToBack) {
  if (ReadSPSetting(dataMgr, "CoverOptions") != "Both") return;
  for (std::size_t i = 0; i < std::size(kFrontPaper); ++i) {
    const char* from = frontToBack ? kFrontPaper[i] : kBackPaper[i];
    const char* to = frontToBack ? kBackPaper[i] : kFrontPaper[i];
    std::string value;
    if (dataMgr->GetValue(from, value) == S_OK) dataMgr->SetValue(to, value);
  }
}

void SwitchInsertersOff(IDataMgr_UI* dataMgr) {
  for (const char* inserter : {"SPTray8Inserter", "SPTray8Inserter2nd"})
    if (ReadSPSetting(dataMgr, inserter) == "On") dataMgr->SetValue(inserter, "Off");
}

// ---- the cover options' rules

bool CCstHandler_CoverOptions::IsSwitchToBoth(const std::string& feature, const std::string& option) {
  // Only a move from one of these two options counts. Choosing "Both" again, or coming from
  // another or unreadable value, is left to the ordinary rules.
  if (feature != "CoverOptions" || option != "Both") return false;
  const std::string current = ReadSPSetting(dataMgr_, feature);
  return current == "FrontOnly" || current == "BothDifferent";
}

// The base class decides whether there is a constraint at all; only the level of one it has found
// is changed here, so an unconstrained switch stays unconstrained.
bool CCstHandler_CoverOptions::WhyConstrained(int a, int b, const std::string& feature, const std::string& option,
                                              CWhyCstInfo& why) {
  if (!CCstHandler_Override::WhyConstrained(a, b, feature, option, why)) return false;
  if (IsSwitchToBoth(feature, option)) why.SetLevel(kCstLevelSilentChange);
  return true;
}

bool CCstHandler_CoverOptions::ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                                             CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::ResolveChange(a, b, feature, option, solutions)) return false;
  if (!IsSwitchToBoth(feature, option)) return true;
  // CopyCoverPaper cannot serve here: "CoverOptions" still reads its old value while the change is
  // being resolved, so it would return at once. The values join the solutions instead of being
  // written directly. The manager cannot be null at this point, because IsSwitchToBoth has just
  // read the current option through it.
  for (std::size_t i = 0; i < std::size(kFrontPaper); ++i) {
    std::string value;
    if (dataMgr_->GetValue(kFrontPaper[i], value) == S_OK) solutions.SetSolution(kBackPaper[i], value);
  }
  return true;
}

// ---- the display infos

const std::u16string& CDspInfo_SPPaper::GetOptionDisplayName(unsigned index) const {
  // For the custom size the returned reference points to text_, which the next such call
  // overwrites, so a caller that needs two names has to copy the first. Other options return the
  // base class's text unchanged.
  const std::u16string& shown = CDspInfo_Select::GetOptionDisplayName(index);
  if (GetOptionName(index) != kCustomSize) return shown;
  const bool back = EndsWith2nd(feature_);
  text_ = FillTwoTexts(shown, Millimetres(dataMgr_, back ? "SPCustomPageWidth2nd" : "SPCustomPageWidth"),
                       Millimetres(dataMgr_, back ? "SPCustomPageLength2nd" : "SPCustomPageLength"));
  return text_;
}

bool CDspInfo_NoChange::BindFeature(const std::string& feature) {
  // "SPPaperSize" gives "SPPaperSizeNoChange". The name is set before the base binding so that it
  // is ready should that binding already load the value.
  noChange_ = feature + kNoChangeEntry;
  return CDspInfo_SPPaper::BindFeature(feature);
}

bool CDspInfo_NoChange::LoadOptions(std::vector<DspOptionEntry>& options) {
  if (!CDspInfo_SPPaper::LoadOptions(options)) return false;
  std::u16string text;
  if (!dataMgr_ || !dataMgr_->GetResourceString(kIdsNoChange, text)) text.clear();
  // The real options move up by one, which is why index 0 is tested for this entry throughout and
  // index 1 is the first paper. A missing text leaves the entry blank but keeps it in place, so
  // the numbering holds.
  options.insert(options.begin(), DspOptionEntry{kNoChangeEntry, text, 0});
  return true;
}

bool CDspInfo_NoChange::NoChangeIsOn() const { return ReadSPSetting(dataMgr_, noChange_) == "On"; }

bool CDspInfo_NoChange::LoadValue() {
  if (!NoChangeIsOn()) return CDspInfo_SPPaper::LoadValue();
  // The result tells whether the selection moved: already standing on the entry gives false.
  if (current_ == 0) return false;
  current_ = 0;
  return true;
}

bool CDspInfo_NoChange::StoreValue() {
  if (!dataMgr_) return false;
  if (current_ == 0) {
    // Kept values stay kept; the entry is no option of the paper setting to write.
    if (NoChangeIsOn()) return false;
    return dataMgr_->SetValue(noChange_, "On") == S_OK;
  }
  // The companion goes "Off" first, since while it reads "On" LoadValue would show the "NoChange"
  // entry in place of the paper being stored.
  dataMgr_->SetValue(noChange_, "Off");
  return CDspInfo_SPPaper::StoreValue();
}

bool CDspInfo_NoChange::SelectIndex(CCstMessageCreator* creator, unsigned visible) {
  if (!dataMgr_ || options_.empty()) return false;
  // The visible position can differ from the index in the full list, so it is translated before
  // being compared with current_ or with 0. The base call further down gets the visible position
  // again, because that is what its parameter means.
  const unsigned index = VisibleToIndex(visible);
  if (index == current_) return false;
  if (index == 0) {
    dataMgr_->SetValue(noChange_, "On");
    // The index is set by hand because the base class would try to apply "NoChange" as an option
    // of the paper setting, which has none.
    current_ = 0;
    return true;
  }
  dataMgr_->SetValue(noChange_, "Off");
  return CDspInfo_SPPaper::SelectIndex(creator, visible);
}

// The kind of list is fixed when the info is made. Controls that already have an info return early
// from Initialize, so entering multi-edit later does not change an existing list.
std::unique_ptr<CDspInfo> MakePaperInfo(IDataMgr_UI* dataMgr, ICstHandler* handler) {
  // Left unbound: the control's first refresh binds it and so fills the list.
  if (IsSPMultiEdit()) return std::make_unique<CDspInfo_NoChange>(dataMgr, handler);
  return std::make_unique<CDspInfo_SPPaper>(dataMgr, handler);
}

// ---- the combo boxes

CComboBox_CoverOptions::~CComboBox_CoverOptions() { SetDspInfo(nullptr); }

bool CComboBox_CoverOptions::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CComboBox::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The handler wraps the manager's own one and is built before the info that points to it.
  // SetDspInfo then replaces any info the base Initialize has set.
  hook_ = std::make_unique<CCstHandler_CoverOptions>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

// hook_ is destroyed before the base class part that holds the display info, so the info is
// dropped first and never outlives the handler it points to.
CComboBox_InsertOptions::~CComboBox_InsertOptions() { SetDspInfo(nullptr); }

// Built like the cover options' box, but its handler reports the setting as disabled during
// multi-edit.
bool CComboBox_InsertOptions::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CComboBox::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_InsertOptions>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

bool CComboBox_NoChange::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CComboBox::Initialize(toolTip);
  SetDspInfo(MakePaperInfo(GetDataMgr(), nullptr));
  return available;
}

LRESULT CComboBox_NoChange::ApplySelection(CMsgInfo* message) {
  // The choice has to be applied first, because the copy below reads the new value back from the
  // settings.
  const LRESULT result = CComboBox::ApplySelection(message);
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::string& feature = GetFeatureName();
  if (!dataMgr) return result;
  if (IsOneOf(feature, {"SPPaperSize", "SPPaperColor", "SPPaperType"})) {
    SwitchInsertersOff(dataMgr);
    CopyCoverPaper(dataMgr, true);
  } else if (IsOneOf(feature, {"SPPaperSize2nd", "SPPaperColor2nd", "SPPaperType2nd"})) {
    CopyCoverPaper(dataMgr, false);
  }
  return result;
}

// ---- the picture

bool CSelectOptionBitmap_NoChange::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CSelectOptionBitmap::Initialize(toolTip);
  // Outside multi-edit the base class's info stays in place; the cast in GetBitmapId then finds no
  // "NoChange" list and the ordinary picture is used.
  if (IsSPMultiEdit()) SetDspInfo(MakePaperInfo(GetDataMgr(), nullptr));
  return available;
}

int CSelectOptionBitmap_NoChange::GetBitmapId() {
  auto* info = dynamic_cast<CDspInfo_NoChange*>(GetDspInfo());
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr || info->GetCurrentIndex() != 0) return CSelectOptionBitmap::GetBitmapId();
  std::vector<std::string> values;
  // The first real option stands in for the whole list: if it has a "*Bitmap:" keyword, the
  // "NoChange" picture is shown, otherwise none. The count test covers a list holding nothing but
  // the "NoChange" entry.
  const bool pictured = info->GetCount() > 1 &&
                        dataMgr->GetOptionKeyword(GetFeatureName(), info->GetOptionName(1), "*Bitmap:", values) == S_OK &&
                        !values.empty();
  return pictured ? kBitmapNoChange : 0;
}

// ---- the summaries

std::u16string CEditBox_SPPaperSummary::Line(const std::string& feature) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // A temporary info is bound for each line, so the summary shows the same names as the paper
  // lists, custom size included. A setting that does not bind adds no line.
  CDspInfo_SPPaper info(dataMgr, nullptr);
  if (!info.BindFeature(feature)) return {};
  info.LoadValue();
  return FormatText(info.GetDisplayName()) + u": " + info.GetOptionDisplayName(info.GetCurrentIndex()) + u"\r\n";
}

std::u16string CEditBox_SPPaperSummary::SummaryText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return {};
  const std::string& name = GetLayoutName();
  if (name.find("JobSettingReferenceSummary") != std::string::npos) {
    // An unreadable "FitToNewPage" counts as not "Off" and so selects the output size.
    const char* size = ReadSPSetting(dataMgr, "FitToNewPage") != "Off" ? "OutputPaperSize" : "PaperSize";
    return Line(size) + Line("PaperColor") + Line("PaperType");
  }
  const bool back = name == "EDT_D035_BackCoverPaperSummary" || name == "EDT_D039_SPPaperSummary2nd";
  const std::string suffix = back ? "2nd" : "";
  const std::string inserter = "SPTray8Inserter" + suffix;
  // The inserter's name replaces the paper lines only if all three hold: the inserter is visible,
  // the exceptions dialog reads "False", and the inserter is "On". An unreadable dialog setting
  // therefore leads to the paper lines.
  if (dataMgr->GetFeatureState(inserter) == kStateInvisible || ReadSPSetting(dataMgr, "IsOpenAddExceptionsDialog") != "False" ||
      ReadSPSetting(dataMgr, inserter) != "On") {
    std::u16string text;
    for (const char* paper : {"SPPaperSize", "SPPaperColor", "SPPaperType"}) {
      const std::string feature = paper + suffix;
      if (ReadSPSetting(dataMgr, feature + kNoChangeEntry) != "On") text += Line(feature);
    }
    // In multi-edit, settings whose companion is "On" add no line. With all three kept the text is
    // still empty, and the "NoChange" text stands for them.
    if (text.empty() && !dataMgr->GetResourceString(kIdsNoChange, text)) text.clear();
    return text;
  }
  std::u16string shown;
  if (!dataMgr->GetFeatureDisplayName(inserter, shown)) shown.clear();
  return FormatText(shown);
}

std::string CEditBox_SPPaperSummary::GetSummaryMenuName() {
  struct Opener {
    const char* summary;
    const char* menu;
    const char* button;
  };
  // Names are matched exactly and the first match decides; a summary not listed here, such as
  // "EDT_D039_SPPaperSummary2nd", gets an empty menu name.
  static constexpr Opener kOpeners[] = {
      {"EDT_D036_InsertPaperSummary", "MN_InsertSelectPaper", "BTN_D036_InsertSelectPaper"},
      {"EDT_D035_CoverPaperSummary", "MN_CoverSelectPaper", "BTN_D035_CoverSelectPaper"},
      {"EDT_D035_BackCoverPaperSummary", "MN_BackCoverSelectPaper", "BTN_D035_BackCoverSelectPaper"},
      {"EDT_D037_ExceptionPaperSummary", "MN_ExceptionSelectPaper", "BTN_D037_ExceptionSelectPaper"},
  };
  for (const Opener& opener : kOpeners) {
    if (GetLayoutName() != opener.summary) continue;
    // The button stands for the menu: a dialog without it, or with it disabled, offers none.
    const UINT id = LayoutResourceID(GetDataMgr(), opener.button, "Resource");
    HWND button = id != 0 ? GetDlgItem(GetDlgWindow(), static_cast<int>(id)) : nullptr;
    return button && IsWindowEnabled(button) ? opener.menu : std::string();
  }
  return {};
}

LRESULT CEditBox_SPPaperSummary::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  // The text is rebuilt from the current settings at each update, since it combines several
  // settings and not just the control's own.
  if (HWND window = GetCtrlWindow()) SetWindowTextW(window, SummaryText().c_str());
  ShowByCurrentState();
  return 1;
}

// ---- the defaults

int CButton_DefaultSPPaper::ResetToDefault() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CSystemUIInfo* context = GetContext();
  // The defaults are applied before the steps below, which correct or copy what the command has
  // left in the settings.
  CUICmd_Default_SP(dataMgr, GetTargetLayout(), context ? context->SheetKind() : 0).Execute();
  if (!dataMgr) return 1;
  const std::string& name = GetLayoutName();
  // Companions that now read "Off" are raised again, so each edited element keeps its own paper
  // after the reset. The cover copy belongs to the other branch and does not run in multi-edit.
  if (IsSPMultiEdit()) {
    std::vector<const char*> kept = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};
    if (name == "BTN_D037_Defaults") kept.push_back("ExceptionDuplexNoChange");
    for (const char* feature : kept)
      if (ReadSPSetting(dataMgr, feature) == "Off") dataMgr->SetValue(feature, "On");
  } else if (name == "BTN_D039_Defaults") {
    CopyCoverPaper(dataMgr, true);
  } else if (name == "BTN_D039_Defaults_2nd" || name == "BTN_D039_Defaults2nd") {
    // The description's catalogue and the layouts spell the back cover's button both ways.
    CopyCoverPaper(dataMgr, false);
  }
  return 1;
}

}  // namespace Qvpf
