/*
 * Checks, stores and restores the page lists typed into the insert and exception dialogs, and
 * decides when their OK button can be pressed. Typing updates only the text held by the display
 * info; the setting itself is written when the box loses focus or the dialog validates, both
 * through CommitOrRefuse. That method relies on the free CheckPageText, which gets its limits from
 * CDspInfo_Pages. A refused text is replaced by the stored one before the message appears, so box,
 * display info and setting agree again.
 */
#include "ui/specialpages/dialogs/special_pages_page_edit.h"

#include <charconv>
#include <climits>
#include <vector>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/jobheader/check_string_code.h"
#include "platform/base/utf.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

namespace {

constexpr int kStateDisabled = 8;
constexpr int kShowHidden = 7;
constexpr int kShowDimmed = 6;
constexpr int kShowNormal = 0;
constexpr int kOpenStart = INT_MIN;
constexpr int kOpenEnd = INT_MAX;
constexpr int kOkItem = 1;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsPageCharacter(char16_t c) { return IsDigit(c) || c == u' ' || c == u'\t' || c == u',' || c == u'-'; }

// A null manager and a failed read both give an empty string, so callers can compare the result
// directly and an unreadable setting simply matches no option.
std::string ReadText(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// The first number of a keyword's first value; false without one.
bool FirstKeywordNumber(IDataMgr_UI* dataMgr, const std::string& feature, const char* keyword, long long& number) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return false;
  const std::string& text = values.front();
  // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
  // Text after the number is ignored: " +12 x" gives 12.
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  if (text[at] == '+') ++at;
  return std::from_chars(text.data() + at, text.data() + text.size(), number).ec == std::errc();
}

}  // namespace

// The order of the checks decides which code is reported when several faults are present. Parsing
// comes last, since by then the text holds only characters the list reads and numbers within the
// limits.
int CheckPageText(const std::u16string& text, const std::function<bool(const std::u16string&)>& rulesAccept,
                  long long minimum, long long maximum) {
  // Empty is accepted before the text rules are asked, so clearing the box is never an error here.
  if (text.empty()) return kPageTextGood;
  if (rulesAccept && !rulesAccept(text)) return kPageTextRefused;
  bool anyDigit = false;
  for (char16_t c : text) anyDigit = anyDigit || IsDigit(c);
  // This comes before the character check, so "-" or a lone comma that the text rules let through
  // is reported as having no digit.
  if (!anyDigit) return kPageTextNoDigit;
  // The list reads nothing else: a stray character would be skipped there and name other pages.
  for (char16_t c : text)
    if (!IsPageCharacter(c)) return kPageTextRefused;
  for (std::size_t at = 0; at < text.size();) {
    if (!IsDigit(text[at])) {
      ++at;
      continue;
    }
    // A long run stops counting once it is past any limit, so it can never wrap into the range.
    long long number = 0;
    // The bound leaves room for one more digit: at (LLONG_MAX - 9) / 10 the multiplication and a 9
    // still fit. Past it the number stops growing, but the loop goes on to consume the rest of the
    // run. With a maximum of 65535, "70000" fails on the plain comparison and a run of thirty
    // nines fails through this flag.
    bool beyond = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      if (number > (LLONG_MAX - 9) / 10) beyond = true;
      else number = number * 10 + (text[at] - u'0');
    }
    if (beyond || number > maximum || number < minimum) return kPageTextOutOfRange;
  }
  const std::string narrow = qv::Utf16ToUtf8(text);
  std::size_t start = 0;
  // Each comma group is parsed on its own so that open ends are counted per group. For "1,2" the
  // start moves from 0 to 2 and then to 4, which is past the size of 3 and ends the loop; a
  // trailing comma yields one last empty group.
  while (start <= narrow.size()) {
    std::size_t comma = narrow.find(',', start);
    if (comma == std::string::npos) comma = narrow.size();
    std::vector<SPPageRange> entries;
    ParsePageList(narrow.substr(start, comma - start), entries);
    start = comma + 1;
    int openEnds = 0;
    for (const SPPageRange& entry : entries) {
      // A group giving first 9 and last 4 is refused here. Open ends are held as INT_MIN and
      // INT_MAX, not as real page numbers.
      if (entry.first != kOpenStart && entry.last != kOpenEnd && entry.last < entry.first) return kPageTextBackwards;
      openEnds += (entry.first == kOpenStart) + (entry.last == kOpenEnd);
    }
    if (openEnds > 1) return kPageTextOpenEnds;
  }
  return kPageTextGood;
}

// ---- the handler

int CCstHandler_InsertOptions::GetFeatureState(const std::string& feature) {
  // Multi-edit wins over whatever the wrapped handler would answer, so that handler is not asked
  // at all.
  if (GetSPListInfoMap()->GetListInfo(0)->IsMultiEdit()) return kStateDisabled;
  return CCstHandler_Override::GetFeatureState(feature);
}

// ---- the display info

bool CDspInfo_Pages::BindFeature(const std::string& feature) {
  // The limits are read only after the text has bound; on failure they keep their earlier values,
  // which are 0 and 0 for a new object.
  if (!CDspInfo_Text::BindFeature(feature)) return false;
  maxPage_ = SPHighestPage(dataMgr_, feature.c_str());
  if (!FirstKeywordNumber(dataMgr_, feature, "*MinValue:", minPage_)) minPage_ = 0;
  return true;
}

// ---- the edit

CEditBox_Pages::~CEditBox_Pages() { SetDspInfo(nullptr); }

// A repeated call changes nothing once a display info exists. The handler is created first because
// the display info keeps a raw pointer to it, and the info is bound before the control takes it
// over.
bool CEditBox_Pages::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  handler_ = std::make_unique<CCstHandler_InsertOptions>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
  auto info = std::make_unique<CDspInfo_Pages>(dataMgr, handler_.get());
  info->BindFeature(LayoutFeature());
  SetDspInfo(std::move(info));
  if (toolTip) toolTip->AddToolCallback(GetCtrlWindow());
  if (!IsFeatureAvailable()) {
    ShowByState(kShowHidden, nullptr);
    return false;
  }
  return true;
}

BOOL CEditBox_Pages::ShowByCurrentState() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // With a null manager both reads are empty and the branch is not entered, which is why the
  // manager is used without a check inside it. All three copies of the text are cleared, so that
  // no old page list comes back from one of them.
  if (ReadText(dataMgr, "InsertOptions") == "Before" && ReadText(dataMgr, "IsOpenAddInsertsDialog") == "True") {
    if (HWND window = GetCtrlWindow()) SetWindowTextW(window, u"");
    if (CDspInfo* info = GetDspInfo()) info->SetText(u"");
    dataMgr->SetCurrentOptionW("InsertPages", u"");
  }
  return CEditBox::ShowByCurrentState();
}

LRESULT CEditBox_Pages::OnEditUpdate(CMsgInfo*) {
  CDspInfo* info = GetDspInfo();
  HWND window = GetCtrlWindow();
  if (!info || !window) return 1;
  std::u16string text;
  GetEditText(text);
  // A maximum length of 0 means no limit.
  if (info->GetMaxLength() != 0 && text.size() > info->GetMaxLength()) text.resize(info->GetMaxLength());
  if (HWND ok = GetDlgItem(GetDlgWindow(), kOkItem)) EnableWindow(ok, !text.empty());
  if (IsValidText(text)) {
    if (text != info->GetText()) info->SetText(text);
  } else {
    SendMessageW(window, EM_UNDO, 0, 0);
  }
  // An undo can itself be undone, so a second EM_UNDO would bring the refused text back. Emptying
  // the buffer also makes an accepted text the point that the next refusal returns to.
  SendMessageW(window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CEditBox_Pages::OnEditKillFocus(CMsgInfo* message) {
  if (ShouldCheckOnKillFocus(message)) CommitOrRefuse(message);
  return 1;
}

bool CEditBox_Pages::Validate() {
  HWND window = GetCtrlWindow();
  // A hidden or disabled edit passes whatever it holds, since the user could not correct it and
  // the dialog would be impossible to confirm.
  if (!window || !IsWindowVisible(window) || !IsWindowEnabled(window)) return true;
  return CommitOrRefuse(nullptr);
}

// Leaving the box passes its message, so a changed value posts an update; Validate passes null and
// stores without posting. Without a display info or manager there is nothing to check and the
// result is true.
bool CEditBox_Pages::CommitOrRefuse(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr) return true;
  const int code = CheckPageText(info->GetText());
  if (code == kPageTextGood) {
    if (info->StoreValue() && message) message->PostUpdate();
    return true;
  }
  std::u16string stored;
  if (dataMgr->GetCurrentOptionW(GetFeatureName(), stored) != S_OK) stored.clear();
  info->SetText(stored);
  SetEditText(stored);
  // The message box takes the focus: its loss must not check the restored text again.
  errorShown_ = 1;
  ShowPageError(code);
  errorShown_ = 0;
  // This waits until the message box has closed, because the box would otherwise take the focus
  // away again.
  FocusBack();
  return false;
}

int CEditBox_Pages::CheckPageText(const std::u16string& text) {
  const auto* info = dynamic_cast<const CDspInfo_Pages*>(GetDspInfo());
  // Another kind of display info has no page limits, so the range falls back to 0 to 65535.
  const long long maximum = info ? info->GetMaxPage() : 0xFFFF;
  const long long minimum = info ? info->GetMinPage() : 0;
  // The namespace is spelled out because the member of the same name hides the free function.
  return Qvpf::CheckPageText(
      text, [this](const std::u16string& checked) { return InputRules().CheckString(checked, false); }, minimum,
      maximum);
}

void CEditBox_Pages::ShowPageError(int code) {
  UINT title = 0;
  // The comparison relies on codes 1 to 3 being consecutive. Code 4, for example, shows texts 4053
  // and 4054, and code 0 shows nothing.
  if (code >= kPageTextRefused && code <= kPageTextOutOfRange) title = 4051;
  else if (code == kPageTextBackwards) title = 4053;
  else if (code == kPageTextOpenEnds) title = 4055;
  else return;
  IDataMgr_UI* dataMgr = GetDataMgr();
  CCstMessage_90(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), GetFeatureName()).ShowWithArgs(title, title + 1);
}

// ---- the OK button

BOOL CButton_AddSPPages::ShowByCurrentState() {
  if (!IsFeatureAvailable()) return ShowByState(kShowHidden, nullptr);
  CSystemUIInfo* context = GetContext();
  if (context && !context->Permission()) return ShowByState(kShowDimmed, nullptr);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Any layout name other than this one is treated as the exceptions dialog's button.
  const bool inserts = GetLayoutName() == "BTN_D036_OK";
  const char* edit = inserts ? "EDT_D036_InsertPages" : "EDT_D037_ExceptionPages";
  const bool needsPages = inserts ? ReadText(dataMgr, "IsOpenAddInsertsDialog") == "True" &&
                                        ReadText(dataMgr, "InsertOptions") == "After"
                                  : ReadText(dataMgr, "IsOpenAddExceptionsDialog") == "True";
  if (needsPages) {
    std::u16string pages;
    const UINT id = LayoutResourceID(dataMgr, edit, "Resource");
    // The live window text is read because typed pages are not in the setting until the edit
    // commits them.
    if (HWND window = id ? GetDlgItem(GetDlgWindow(), static_cast<int>(id)) : nullptr) {
      // Only emptiness matters, so one character and the terminator are enough. A single blank
      // therefore enables the button, and the edit's own check refuses it later.
      WCHAR buffer[2] = {};
      GetWindowTextW(window, buffer, 2);
      pages = buffer;
    } else if (dataMgr) {
      // Without the edit the pages can only be those already stored.
      dataMgr->GetCurrentOptionW(inserts ? "InsertPages" : "ExceptionPages", pages);
    }
    if (pages.empty()) return ShowByState(kShowDimmed, nullptr);
  }
  return ShowByState(kShowNormal, nullptr);
}

}  // namespace Qvpf
