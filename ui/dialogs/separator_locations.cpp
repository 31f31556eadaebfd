/*
 * Turns a comma-separated list of page numbers into a row of numbered settings and back, and
 * guards the edit box and dialogs where the list is typed. Typing is only kept as text in the
 * display info; leaving the box or validating it parses that text and, when it is valid, stores
 * the numbers in ascending order. A setting of 0 means an unused place and is left out when the
 * list is written as text again. A refused list is replaced by the stored one.
 */
#include "ui/dialogs/separator_locations.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_message_numbered.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/tab_dialog_classes.h"

namespace Qvpf {

namespace {

// The dialog reads at most this many characters of the list.
constexpr int kMaxListLength = 255;

// Only ASCII digits count; full-width digits are refused as bad characters.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Built on the first call and shared from then on. The names run from "SeparatorLocation01"
// upwards, and their order decides which setting gets the smallest page.
const std::vector<std::string>& SeparatorLocationFeatures() {
  static const std::vector<std::string> features = [] {
    std::vector<std::string> names;
    for (int i = 1; i <= kSeparatorLocationCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
      names.emplace_back(name);
    }
    return names;
  }();
  return features;
}

// Stray commas are skipped, so "3,,1," gives 3 and 1; order and duplicates are kept. Empty text is
// valid and gives no numbers, which clears the stored list. The count is checked last, so a number
// out of range is reported before too many numbers are. Use the numbers only after
// kSeparatorListValid, since a refusal can leave some in the vector.
SeparatorListResult ParseSeparatorLocations(const std::u16string& text, std::vector<int>& numbers) {
  numbers.clear();
  if (text.empty()) return kSeparatorListValid;
  if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return IsDigit(c) || c == u','; }))
    return kSeparatorListBadCharacter;
  if (text.find_first_not_of(u',') == std::u16string::npos) return kSeparatorListOnlyCommas;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == u',') {
      ++at;
      continue;
    }
    // A number longer than an int saturates, and so lands out of range rather than wrapping into it.
    long long value = 0;
    // Clamping after each digit keeps the next step at 2147483647 * 10 + 9 at most, well inside a
    // long long, however many digits follow.
    for (; at < text.size() && text[at] != u','; ++at) value = std::min<long long>(value * 10 + (text[at] - u'0'), INT_MAX);
    if (value < kMinSeparatorPage || value > kMaxSeparatorPage) return kSeparatorListOutOfRange;
    numbers.push_back(static_cast<int>(value));
  }
  return numbers.size() > kSeparatorLocationCount ? kSeparatorListTooMany : kSeparatorListValid;
}

std::u16string FormatSeparatorLocations(const std::vector<std::string>& features, IDataMgr_UI* dataMgr) {
  std::u16string text;
  if (!dataMgr) return text;
  for (const std::string& feature : features) {
    LONG value = 0;
    // Unreadable and zero settings leave no gap: 3, 0, 7 becomes "3,7".
    if (dataMgr->GetCurrentOptionValue(feature, &value) != S_OK || value == 0) continue;
    if (!text.empty()) text += u',';
    for (const char c : std::to_string(value)) text += static_cast<char16_t>(c);
  }
  return text;
}

void ShowSeparatorLocationError(int code, IDataMgr_UI* dataMgr, HWND owner) {
  if (code == kSeparatorListValid) return;
  const std::u16string library = StringResourceLibrary(dataMgr);
  if (code == kSeparatorListTooMany)
    CCstMessage_70(dataMgr, library, owner).Show();
  else
    CCstMessage_68(dataMgr, library, owner).Show();
}

// ---- the display info

bool CDspInfo_SeparatorLocations::LoadValue() {
  const std::u16string stored = FormatSeparatorLocations(features_, GetDataMgr());
  if (stored.empty()) SetText(u"");
  // Text already present wins over the stored list, so loading again does not overwrite what the
  // user is typing. Only an empty stored list clears it.
  if (!GetText().empty()) return false;
  SetText(stored);
  return true;
}

bool CDspInfo_SeparatorLocations::StoreValue() {
  std::vector<int> numbers;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || ParseSeparatorLocations(GetText(), numbers) != kSeparatorListValid) return false;
  std::sort(numbers.begin(), numbers.end());
  // Every setting is written, the spare ones with 0, so a shorter list leaves nothing of the old
  // one behind: "7,3" stores 3, 7, 0 and so on.
  for (std::size_t i = 0; i < features_.size(); ++i)
    dataMgr->SetCurrentOptionInt(features_[i], i < numbers.size() ? numbers[i] : 0);
  return true;
}

// ---- the box

bool CEditBox_SeparatorLocations::Initialize(CToolTip* toolTip) {
  // A repeated call must not replace the display info or add the tool tip a second time.
  if (HasDspInfo()) return true;
  SetDspInfo(std::make_unique<CDspInfo_SeparatorLocations>(GetDataMgr(), nullptr, this));
  if (toolTip) toolTip->AddToolCallback(GetCtrlWindow());
  if (!IsFeatureAvailable()) {
    ShowByState(7, nullptr);
    return false;
  }
  return true;
}

LRESULT CEditBox_SeparatorLocations::OnEditUpdate(CMsgInfo*) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  std::u16string text;
  GetEditText(text);
  // Nothing is checked while the user types, as a half-typed number may still be out of range.
  if (text != info->GetText()) info->SetText(text);
  return 0;
}

bool CEditBox_SeparatorLocations::CheckAndStore(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  std::vector<int> numbers;
  const SeparatorListResult result = ParseSeparatorLocations(text, numbers);
  if (result == kSeparatorListValid) {
    info->SetText(text);
    info->StoreValue();
    return true;
  }
  const std::u16string stored = FormatSeparatorLocations(SeparatorLocationFeatures(), GetDataMgr());
  // Both texts go back before the message opens. The message box takes the focus, and a focus-loss
  // check running then finds the stored list instead of raising the same refusal again.
  info->SetText(stored);
  SetEditText(stored);
  ShowSeparatorLocationError(result, GetDataMgr(), GetDlgWindow());
  FocusBack();
  return false;
}

LRESULT CEditBox_SeparatorLocations::OnEditKillFocus(CMsgInfo*) {
  // A dimmed or hidden list is not the user's to mend: nothing is checked.
  if (GetDisplayState() != 0 || !GetDspInfo()) return 1;
  CheckAndStore(GetDspInfo()->GetText());
  return 1;
}

bool CEditBox_SeparatorLocations::Validate() {
  if (GetDisplayState() != 0) return true;
  std::u16string text;
  // Reads the window itself, whereas the focus-loss check relies on the text OnEditUpdate has
  // kept.
  GetEditText(text);
  return CheckAndStore(text);
}

// ---- the dialogs

LRESULT CDlgSeparatorsCovers::OnOK(CMsgInfo* message) {
  std::string insert;
  if (dataMgr_ && dataMgr_->GetValue("InsertSeparators", insert) == S_OK && insert == "On") {
    const UINT id = LayoutResourceID(dataMgr_, "EDT_D008_SeparatorLocations", "Resource");
    WCHAR text[kMaxListLength + 1] = {};
    GetDlgItemTextW(window_, static_cast<int>(id), text, kMaxListLength + 1);
    // Only emptiness is tested here, because the parser accepts an empty list and the box's own
    // check would let it pass. Returning without the base class keeps the dialog open.
    if (text[0] == 0) {
      CCstMessage_68(dataMgr_, StringResourceLibrary(dataMgr_), window_).Show();
      if (HWND item = GetDlgItem(window_, static_cast<int>(id))) SetFocus(item);
      return 0;
    }
  }
  return CDspDlg::OnOK(message);
}

bool CDlgTransparencySeparators::IsToolTipOn() {
  std::string pdl;
  // This value turns tool tips on whatever the base class would answer; otherwise the base class
  // decides.
  if (dataMgr_ && dataMgr_->GetValue("PDLKind", pdl) == S_OK && pdl == "QNT") return true;
  return CDspDlg_OpenStateOnInit::IsToolTipOn();
}

void RegisterSeparatorClasses() {
  RegisterControlMaker("CEditBox_SeparatorLocations", &MakePlain<CEditBox_SeparatorLocations>);
}

}  // namespace Qvpf
