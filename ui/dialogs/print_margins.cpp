/*
 * Edits the print margins kept for each paper entry and holds them within the paper's size. The
 * chosen entry names a setting, that setting names a paper, and its size limits a box's number
 * plus the stored margin of the opposite edge. Typing is checked at once, but a typed number is
 * stored only when the box is left; flags shared by the boxes keep messages, undo and returned
 * focus from passing as user input. The paper combo box wraps the rules' handler in a hook that
 * hides papers taken by other entries and resets an entry's margins when its paper changes.
 */
#include "ui/dialogs/print_margins.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/length_units.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/tray_texts.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kNotDefined[] = "NotDefined";
constexpr char kOtherSize[] = "MarginsEntry_OtherSize";
constexpr char kEntryList[] = "MarginsEntryList";
constexpr char kBoxPrefix[] = "SPN_D071_MarginsEntry_";
// Followed by an edge word this is the layout name of a margin box, which StoredMarginOf turns
// into the setting the box edits.
constexpr UINT kOtherSizesText = 35407;
// "MarginsEntry" and the entry's digit.
constexpr std::size_t kEntryPrefixLength = 13;
// Appended to "MarginsEntry" and a digit, these give the four margin settings of that entry.
constexpr const char* kEdgeSuffixes[] = {"_Left", "_Right", "_Top", "_Bottom"};

// The over-limit message is modal: while it is open, the focus moves and texts are put back, and
// none of that may be taken for the user's typing in any margin box.
bool g_overLimitMessageOpen = false;
// Putting the focus back into a refused box takes it from the box the user went to: that box's
// loss of the focus is no leaving (two boxes of a pair over the limit would refuse each other).
bool g_focusingBack = false;

// An empty result stands for a missing data manager as well as a failed read, so callers need only
// compare strings.
std::string ValueOf(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// The entry number of "MarginsEntry<i>_PaperSize" for i in 1-6; 0 for any other name.
int NumberedEntryOf(std::string_view setting) {
  constexpr std::string_view head = "MarginsEntry", tail = "_PaperSize";
  // The length is compared first, which keeps the later substr and index within the string.
  // "MarginsEntry3_PaperSize" has 12 + 1 + 10 characters and its digit at index 12.
  if (setting.size() != head.size() + 1 + tail.size() || setting.substr(0, head.size()) != head ||
      setting.substr(head.size() + 1) != tail)
    return 0;
  const char digit = setting[head.size()];
  return digit >= '1' && digit <= '6' ? digit - '0' : 0;
}

std::string EntryPaperSetting(int entry) { return "MarginsEntry" + std::to_string(entry) + "_PaperSize"; }

bool IsDefinedPaper(const std::string& paper) { return !paper.empty() && paper != kNotDefined; }

// Micrometres to tenths of a millimetre, rounded half up.
long long ToTenthMm(LONG micrometres) { return (static_cast<long long>(micrometres) + 50) / 100; }

// Partner and counterpart of each box, by whether "Orientation" equals the box's axis. The words
// name the boxes by the margin they edit in portrait, which is the stored margin.
struct EdgeRow {
  const char* axis;
  const char* partnerEqual;
  const char* partnerDifferent;
  const char* counterpartEqual;
  const char* counterpartDifferent;
};
// The rows are indexed by MarginEdge and must stay in its order. With "Portrait" the Top box
// differs from its axis, so its partner is Top and its counterpart Bottom; with "Landscape" they
// are Left and Right.
constexpr std::array<EdgeRow, 4> kEdgeRows = {{
    {"Portrait", "Left", "Bottom", "Right", "Top"},   // Left
    {"Portrait", "Right", "Top", "Left", "Bottom"},   // Right
    {"Landscape", "Left", "Top", "Right", "Bottom"},  // Top
    {"Landscape", "Right", "Bottom", "Left", "Top"},  // Bottom
}};

const EdgeRow& RowOf(MarginEdge edge) { return kEdgeRows[static_cast<std::size_t>(edge)]; }

}  // namespace

// ---- binding

std::string CDspInfo_Margins::RotatedName(const std::string& name, bool portrait) {
  // Outside portrait the edge word is replaced by the one a quarter turn away:
  // "MarginsEntry1_Left" becomes "MarginsEntry1_Bottom".
  if (portrait) return name;
  static constexpr std::pair<std::string_view, std::string_view> kRotation[] = {
      {"Bottom", "Right"}, {"Left", "Bottom"}, {"Right", "Top"}, {"Top", "Left"}};
  // The first match returns at once; going on could turn the new word a second time. Anything
  // behind the edge word is dropped, and a name without one stays as it is.
  for (const auto& [word, turned] : kRotation)
    if (const std::size_t at = name.find(word); at != std::string::npos)
      return name.substr(0, at) + std::string(turned);
  return name;
}

bool CDspInfo_Margins::BindFeature(const std::string& feature) {
  // The display name is read for the unturned name, so it stays the same when the orientation
  // changes the setting behind the box. The flag also prevents repeated reads after a failure.
  if (!displayNameRead_ || feature != boundName_) {
    boundName_ = feature;
    boundDisplayName_.clear();
    if (!dataMgr_ || !dataMgr_->GetFeatureDisplayName(boundName_, boundDisplayName_)) boundDisplayName_.clear();
    displayNameRead_ = true;
  }
  std::string orientation;
  // An orientation that cannot be read counts as portrait, which leaves the name unturned.
  const bool portrait =
      !dataMgr_ || dataMgr_->GetValue("Orientation", orientation) != S_OK || orientation == "Portrait";
  return CDspInfo_Value::BindFeature(RotatedName(feature, portrait));
}

// ---- the spin boxes

CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                     std::string layoutName, int decimalPlaces, int scaleFactor,
                                                     MarginEdge edge)
    : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true),
      edge_(edge),
      orientation_(RowOf(edge).axis) {}

bool CSpinEditBox_PrintMargins::IsOverLimitMessageOpen() { return g_overLimitMessageOpen; }

bool CSpinEditBox_PrintMargins::Initialize(CToolTip* toolTip) {
  // A second call must not replace the display info that is already bound.
  if (HasDspInfo()) return true;
  const bool available = CSpinEditBox_Decimal::Initialize(toolTip);
  // The rotating display info is set after the base has initialized, so it is the one that
  // remains.
  auto info = std::make_unique<CDspInfo_Margins>(GetDataMgr(), nullptr);
  info->BindFeature(LayoutFeature());
  SetDspInfo(std::move(info));
  return available;
}

// Only a readable "Off" turns the boxes off; an unreadable setting counts as specified.
bool CSpinEditBox_PrintMargins::IsSpecified() { return ValueOf(GetDataMgr(), "SpecifyMargins") != "Off"; }

bool CSpinEditBox_PrintMargins::OrientationEqualsAxis() { return ValueOf(GetDataMgr(), "Orientation") == orientation_; }

int CSpinEditBox_PrintMargins::GetDisplayState() {
  const int state = CSpinEditBox_Decimal::GetDisplayState();
  // Raises a lower state to 6 while margins are not specified; a state already above 6 is kept.
  return !IsSpecified() && state < 6 ? 6 : state;
}

// Takes two lookups: the value of "MarginsEntryList" is itself the name of a setting, whose value
// is the paper. Null when either is missing, the paper is not defined or its size is not positive,
// so callers can rely on a usable extent.
std::unique_ptr<CPaperInfo> CSpinEditBox_PrintMargins::GetPaperInfo() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::string entry = ValueOf(dataMgr, kEntryList);
  if (entry.empty()) return nullptr;
  const std::string paper = ValueOf(dataMgr, entry);
  if (!IsDefinedPaper(paper)) return nullptr;
  std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(dataMgr ? dataMgr->GetModelMgr() : nullptr, paper));
  if (!info || info->PaperWidth() <= 0 || info->PaperLength() <= 0) return nullptr;
  return info;
}

// Reads what is stored, not what another box currently shows. Every failure gives 0, so a missing
// counterpart adds nothing to the pair sum.
int CSpinEditBox_PrintMargins::StoredMarginOf(const char* word) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return 0;
  std::string setting;
  try {
    if (!dataMgr->GetFeature(std::string(kBoxPrefix) + word, setting)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;  // a dialog without that box
  }
  LONG value = 0;
  return dataMgr->GetCurrentOptionValue(setting, &value) == S_OK ? static_cast<int>(value) : 0;
}

int CSpinEditBox_PrintMargins::GetPartnerValue() {
  const EdgeRow& row = RowOf(edge_);
  return StoredMarginOf(OrientationEqualsAxis() ? row.partnerEqual : row.partnerDifferent);
}

// Adds this box's number, perhaps not yet stored, to the stored margin opposite. The sum is made
// in 64 bits because two int values can overflow.
long long CSpinEditBox_PrintMargins::GetPairSum() {
  const EdgeRow& row = RowOf(edge_);
  const int counterpart = StoredMarginOf(OrientationEqualsAxis() ? row.counterpartEqual : row.counterpartDifferent);
  return static_cast<long long>(AcceptedModelValue()) + counterpart;
}

int CSpinEditBox_PrintMargins::GetMinimumMargin() {
  int tenths = 0;
  if (std::unique_ptr<CPaperInfo> paper = GetPaperInfo()) {
    // The order must match MarginEdge, which is the index below. A margin of 4230 micrometres
    // gives (4230 + 50) / 100 = 42 tenths of a millimetre.
    const LONG edges[] = {paper->LeftMargin(), paper->RightMargin(), paper->TopMargin(), paper->BottomMargin()};
    tenths =
        static_cast<int>(std::clamp<long long>(ToTenthMm(edges[static_cast<std::size_t>(edge_)]), INT_MIN, INT_MAX));
  } else {
    // Without a usable paper the stored partner margin stands in for the paper's own.
    tenths = GetPartnerValue();
  }
  // The result is in the units shown, unlike the stored margins: under inches, 42 tenths of a
  // millimetre become 17 hundredths of an inch.
  return GetUnitsCode() == 1 ? TenthMmToHundredthInch(tenths) : tenths;
}

// The extent runs along the same direction as the pair: in portrait the Left box is measured
// against the width, the Top box against the length.
long long CSpinEditBox_PrintMargins::GetPaperExtent(const CPaperInfo& paper) {
  return ToTenthMm(OrientationEqualsAxis() ? paper.PaperWidth() : paper.PaperLength());
}

bool CSpinEditBox_PrintMargins::IsOverLimit() {
  // Only entries 1 to 6 have a limit; "MarginsEntry_OtherSize" yields 0 here and is never over it.
  if (NumberedEntryOf(ValueOf(GetDataMgr(), kEntryList)) == 0) return false;
  std::unique_ptr<CPaperInfo> paper = GetPaperInfo();
  // Reaching the extent already counts as over, since nothing would be left between the margins.
  // For a width of 2100, 1000 + 1100 is refused and 1000 + 1099 passes.
  return paper && GetPairSum() >= GetPaperExtent(*paper);
}

void CSpinEditBox_PrintMargins::UpdateState() {
  if (IsSpecified()) {
    CSpinEditBox_Decimal::UpdateState();
    return;
  }
  // While margins are not specified, the box shows 0 or the minimum without writing it to the
  // display info, so the stored margin survives until they are specified again.
  editValue_ = ValueOf(GetDataMgr(), "Margins") == "None" ? 0 : GetMinimumMargin();
  ShowNumber(editValue_);
  ShowByCurrentState();
}

void CSpinEditBox_PrintMargins::ShowOverLimitMessage() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CCstMessage_50 message(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  g_overLimitMessageOpen = true;
  message.Show();
  g_overLimitMessageOpen = false;
}

void CSpinEditBox_PrintMargins::ShowRangeMessage() {
  // A nonzero errorShown_ makes OnEditUpdate ignore text changes while the message is up.
  errorShown_ = 1;
  ShowInputError();
  errorShown_ = 0;
}

void CSpinEditBox_PrintMargins::FocusBackQuietly() {
  g_focusingBack = true;
  FocusBack();
  g_focusingBack = false;
}

void CSpinEditBox_PrintMargins::SetEditText(const std::u16string& text) {
  // Setting the text notifies the box just as typing does; this flag lets OnEditUpdate tell the
  // two apart.
  settingText_ = true;
  CSpinEditBox_Decimal::SetEditText(text);
  settingText_ = false;
}

LRESULT CSpinEditBox_PrintMargins::OnEditUpdate(CMsgInfo*) {
  HWND window = GetCtrlWindow();
  if (!window || !GetDspInfo() || !IsSpecified() || g_overLimitMessageOpen || errorShown_ || settingText_) return 1;
  std::u16string text;
  GetEditText(text);
  // The number is tested before the limit, because the pair sum needs text that can be read as a
  // number. The limit is then tested only if the value differs from the stored one.
  if (IsInvalidNumber(text)) {
    DisarmDeltaPos();
    ShowRangeMessage();
    RestoreModelNumber();
    FocusBack();
  } else if (AcceptedModelValue() != GetDspInfo()->GetNumber() && IsOverLimit()) {
    // The stored value itself is left to leaving and OK. The undo's own notification is no typing;
    // the text before the edit can be over the limit too (stored so, or kept by a step): then the
    // stored value comes back instead of undoing again.
    settingText_ = true;
    SendMessageW(window, EM_UNDO, 0, 0);
    settingText_ = false;
    // The undo was sent, not posted, so the text read here is already the earlier one.
    GetEditText(text);
    if (IsInvalidNumber(text) || IsOverLimit()) RestoreModelNumber();
    // Shown last, when the box already holds its restored text.
    ShowOverLimitMessage();
  }
  return 1;
}

LRESULT CSpinEditBox_PrintMargins::OnEditKillFocus(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !IsSpecified() || g_overLimitMessageOpen || g_focusingBack) return 1;
  std::u16string text;
  GetEditText(text);
  const bool invalid = IsInvalidNumber(text);
  if (invalid || IsOverLimit()) {
    // When no check is due for this loss of focus, the refused number is neither reported nor
    // stored.
    if (!ShouldCheckOnKillFocus(message)) return 1;
    if (invalid) {
      ShowRangeMessage();
    } else {
      errorShown_ = 1;
      ShowOverLimitMessage();
      errorShown_ = 0;
    }
    // The stored number is put back before the focus returns, so the user resumes from the value
    // last kept.
    RestoreModelNumber();
    FocusBackQuietly();
    return 1;
  }
  // Reached only with a valid number within the limit. A number left as shown keeps its exact
  // stored value, so passing through the box changes nothing.
  info->SetNumber(AcceptedModelValue());
  info->StoreValue();
  if (message) message->PostUpdate();
  return 1;
}

bool CSpinEditBox_PrintMargins::Validate() {
  if (!GetDspInfo() || !IsSpecified()) return true;
  std::u16string text;
  GetEditText(text);
  // Handles only a readable number over the limit; an invalid one goes on to the base's
  // validation. A box whose margins are not specified passes above, whatever it shows.
  if (!IsInvalidNumber(text) && IsOverLimit()) {
    errorShown_ = 1;
    ShowOverLimitMessage();
    errorShown_ = 0;
    RestoreModelNumber();
    FocusBackQuietly();
    return false;
  }
  return CSpinEditBox_Decimal::Validate();
}

LRESULT CSpinEditBox_PrintMargins::OnDeltaPos(CMsgInfo* message) {
  if (!IsSpecified() || g_overLimitMessageOpen) return 1;
  const LRESULT result = CSpinEditBox_Decimal::OnDeltaPos(message);
  // The step is reported but not taken back here; leaving the box or Validate refuses the number
  // if it is still over the limit.
  if (IsOverLimit()) {
    errorShown_ = 1;
    ShowOverLimitMessage();
    errorShown_ = 0;
  }
  return result;
}

int CSpinEditBox_PrintMargins::AcceptedModelValue() {
  // Under inches the shown number of a stored value converts back to a neighbour (42 -> 0.17 -> 43):
  // a number the user left as shown keeps the stored value.
  CDspInfo* info = GetDspInfo();
  if (info && editValue_ == FromModel(info->GetNumber())) return info->GetNumber();
  return CSpinEditBox_Decimal::AcceptedModelValue();
}

// ---- the entry list

LRESULT CListBox_MarginsEntry::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT answer = CListBox::UpdateFromDspInfo(message);
  // The item texts come from the entries' paper settings, so they can change while the list's own
  // value does not; the whole list is therefore repainted.
  if (HWND list = GetCtrlWindow()) InvalidateRect(list, nullptr, TRUE);
  return answer;
}

std::u16string CListBox_MarginsEntry::ItemText(unsigned index) {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr || index >= info->GetCount()) return {};
  const std::string& entry = info->GetOptionName(index);
  std::u16string text;
  // This entry takes its text from a resource and must be tested before the paper lookup, which
  // would otherwise treat it like a numbered entry.
  if (entry == kOtherSize) {
    if (!dataMgr->GetResourceString(kOtherSizesText, text)) text.clear();
    return text;
  }
  const std::string paper = ValueOf(dataMgr, entry);
  if (IsDefinedPaper(paper)) {
    // A numbered entry shows its paper's name. One without a paper borrows the "NotDefined" text
    // of "MarginsEntry_OtherSize".
    if (!GetPaperBaseName(dataMgr, paper, text)) text.clear();
  } else if (!dataMgr->GetOptionDisplayName(kOtherSize, kNotDefined, text)) {
    text.clear();
  }
  return text;
}

void CListBox_MarginsEntry::Refresh(UINT flags, bool valueChanged) {
  std::vector<std::u16string> texts;
  if (CDspInfo* info = GetDspInfo())
    for (unsigned i = 0; i < info->GetCount(); ++i) texts.push_back(ItemText(i));
  // Comparing with the texts of the last refresh detects a changed paper in some entry, which the
  // caller's flags need not report.
  if (texts != texts_) {
    texts_ = std::move(texts);
    flags |= kCtrlOptionStatesChanged;
  }
  CListBox::Refresh(flags, valueChanged);
}

// ---- the paper-size hook and combo box

bool CCstHandler_PrintMarginsPaperSize::GetOptionsInfo(int a, int b, const std::string& feature,
                                                       CCstOptionsInfo& info) {
  const bool answered = CCstHandler_Override::GetOptionsInfo(a, b, feature, info);
  const int own = NumberedEntryOf(feature);
  if (own == 0 || !dataMgr_) return answered;
  // Each paper is to belong to one entry: for entry 3, the defined papers of 1, 2, 4, 5 and 6 are
  // hidden. Its own paper is skipped so that it stays selectable.
  for (int entry = 1; entry <= 6; ++entry) {
    if (entry == own) continue;
    const std::string paper = ValueOf(dataMgr_, EntryPaperSetting(entry));
    if (IsDefinedPaper(paper)) info.Add(paper, kCstLevelHide, std::string());
  }
  return answered;
}

bool CCstHandler_PrintMarginsPaperSize::WhyConstrained(int a, int b, const std::string& feature,
                                                       const std::string& option, CWhyCstInfo& why) {
  const bool checked = CCstHandler_Override::WhyConstrained(a, b, feature, option, why);
  // Choosing the paper the entry already has changes no margins, so the rules' answer stands.
  if (!checked || NumberedEntryOf(feature) == 0 || option == ValueOf(dataMgr_, feature)) return checked;
  // The description's own rules keep a stricter answer.
  if (why.GetLevel() < kCstLevelSilentChange) {
    why.SetLevel(kCstLevelSilentChange);
    why.AddReason(feature, option, kCstLevelSilentChange);
  }
  return true;
}

bool CCstHandler_PrintMarginsPaperSize::ResolveChange(int a, int b, const std::string& feature,
                                                      const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::ResolveChange(a, b, feature, option, solutions)) return false;
  if (NumberedEntryOf(feature) == 0 || !dataMgr_) return true;
  // The setting still holds the old paper here. Giving a paper to an undefined entry, or the same
  // paper again, leaves its margins alone.
  const std::string current = ValueOf(dataMgr_, feature);
  if (!IsDefinedPaper(current) || current == option) return true;
  // The entry is a single digit, so 13 characters suffice: "MarginsEntry3_PaperSize" gives
  // "MarginsEntry3", and "_Left" completes the setting's name.
  const std::string prefix = feature.substr(0, kEntryPrefixLength);
  for (const char* suffix : kEdgeSuffixes) {
    std::vector<std::string> defaults;
    // The first "DefaultOption" value becomes the solution for that edge; an edge without one gets
    // no solution.
    if (dataMgr_->GetFeatureKeyword(prefix + suffix, "DefaultOption", defaults) == S_OK && !defaults.empty())
      solutions.SetSolution(prefix + suffix, defaults.front());
  }
  return true;
}

// The display info holds a plain pointer to hook_, which is destroyed before the base class;
// releasing the info here keeps it from outliving the hook.
CComboBox_MarginsPaperSize::~CComboBox_MarginsPaperSize() { SetDspInfo(nullptr); }

bool CComboBox_MarginsPaperSize::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CComboBox::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The hook must exist before the display info that is given its address. This combo box owns it,
  // and it passes questions on to the data manager's handler.
  hook_ = std::make_unique<CCstHandler_PrintMarginsPaperSize>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

// ---- the maker table

namespace {

template <class T>
std::unique_ptr<CCtrlBase> MakeMarginBox(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  // Decimal places and scale factor come from the catalogue row, which is why the margin boxes
  // need this maker instead of MakePlain.
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.places, row.factor);
}

}  // namespace

void RegisterPrintMarginsClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CSpinEditBox_MarginLeft", &MakeMarginBox<CSpinEditBox_MarginLeft>},
      {"CSpinEditBox_MarginRight", &MakeMarginBox<CSpinEditBox_MarginRight>},
      {"CSpinEditBox_MarginTop", &MakeMarginBox<CSpinEditBox_MarginTop>},
      {"CSpinEditBox_MarginBottom", &MakeMarginBox<CSpinEditBox_MarginBottom>},
      {"CListBox_MarginsEntry", &MakePlain<CListBox_MarginsEntry>},
      {"CComboBox_MarginsPaperSize", &MakePlain<CComboBox_MarginsPaperSize>},
  };
  // Must run before a dialog asks for one of these classes by name.
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
