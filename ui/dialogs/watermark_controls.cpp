/*
 * Offers the stored watermarks as menu entries, handles the commands that create, edit and delete
 * them, shows the current one in a summary box, and brings the settings and the stored list back
 * into agreement. The shared state lives in the settings behind the data manager: "wmName" says
 * which watermark is current, and "IsNewWatermark" tells the editor how it was opened. The menu
 * builds a display info over the CWaterMarkList, and picking an entry loads that watermark into
 * the settings. RegisterWatermarkClasses enters the menu and summary classes in the maker tables
 * under their names.
 */
#include "ui/dialogs/watermark_controls.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

constexpr char kWatermark[] = "Watermark";
// String ids for message 32 in ReconcileCurrentWatermark: the first pair tells of a watermark
// added to the list, the second of a reset.
constexpr UINT kSavedTitle = 4063;
constexpr UINT kSavedText = 4064;
constexpr UINT kResetTitle = 4065;
constexpr UINT kResetText = 4066;
// Any other result of a question counts as a refusal.
constexpr int kAnswerOk = 1;

// The display name of "Watermark"'s default option: the entry for no watermark.
std::u16string NoWatermarkName(IDataMgr_UI* dataMgr) {
  std::vector<std::string> defaults;
  std::u16string name;
  // Only the first default counts. Without a data manager or a default the name stays empty, and
  // callers show a blank text.
  if (dataMgr && dataMgr->GetFeatureKeyword(kWatermark, "DefaultOption", defaults) == S_OK && !defaults.empty())
    dataMgr->GetOptionDisplayName(kWatermark, defaults.front(), name);
  return name;
}

}  // namespace

// ---- the list's display info

bool CDspInfo_WaterMarkList::BindFeature(const std::string& feature) {
  const bool changed = CDspInfo::BindFeature(feature);
  // Rebuilt only for a new binding: a later change of the names is UpdateOptionStates' to report, so
  // that a list control refills itself.
  if (changed || options_.empty()) {
    ClearOptions();
    RebuildEntries();
  }
  return changed;
}

void CDspInfo_WaterMarkList::RebuildEntries() {
  std::vector<std::u16string> names;
  // Without a list the names count as incomplete, which keeps LoadValue from resetting the
  // settings.
  namesComplete_ = list_ && list_->GetNames(names) == S_OK;
  // Names go in from last to first and the no-watermark entry after them, because the other
  // methods expect that entry at index 0 and names[i] at index i + 1.
  for (auto it = names.rbegin(); it != names.rend(); ++it) AddOption({}, *it, 0);
  AddOption({}, NoWatermarkName(dataMgr_), 0);
}

// Reads the names afresh and rebuilds only when their number, text or order differs. The
// completeness flag is refreshed even when the entries stay as they are.
bool CDspInfo_WaterMarkList::UpdateOptionStates() {
  std::vector<std::u16string> names;
  namesComplete_ = list_ && list_->GetNames(names) == S_OK;
  // Two names need three entries. The extra one is the no-watermark entry, whose own text is not
  // compared.
  bool same = options_.size() == names.size() + 1;
  for (std::size_t i = 0; same && i < names.size(); ++i) same = options_[i + 1].displayName == names[i];
  if (same) return false;
  ClearOptions();
  RebuildEntries();
  return true;
}

bool CDspInfo_WaterMarkList::LoadValue() {
  const std::u16string name = CurrentWatermarkName(dataMgr_);
  unsigned index = 0;
  // With the names "A" and "B", a "wmName" of "B" gives index 2. An empty name skips the loop and
  // leaves index 0.
  for (unsigned i = 1; !name.empty() && i < options_.size(); ++i)
    if (options_[i].displayName == name) {
      index = i;
      break;
    }
  // A name missing from a list the user store could not fully give may well be stored: keep it.
  if (index == 0 && namesComplete_) {
    // Index 0 stands for an empty name as well as an unknown one, so both lead to this reset. It
    // comes before the comparison with current_ and therefore happens even when the method reports
    // no change.
    if (list_) list_->Load(dataMgr_, {});
    SetWatermarkPreviewDefaults(dataMgr_);
  }
  if (index == current_) return false;
  current_ = index;
  return true;
}

bool CDspInfo_WaterMarkList::SelectIndex(CCstMessageCreator* creator, unsigned visible) {
  const unsigned index = VisibleToIndex(visible);
  // Picking the current entry again does nothing, so settings changed since it was loaded are not
  // overwritten.
  if (index == current_ || !dataMgr_) return false;
  current_ = index;
  // An index past the end is treated like entry 0 and loads the empty name.
  const std::u16string name = index == 0 || index >= options_.size() ? std::u16string() : options_[index].displayName;
  if (list_) list_->Load(dataMgr_, name);
  // The rules run after the load, so that they see the settings of the newly chosen watermark; the
  // creator is handed on to them.
  dataMgr_->ChangeOption(kWatermark, "None", GetCstHandler(), creator);
  return true;
}

// ---- the menu

int CMenuItems_Watermark::BuildMenu() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  auto info = std::make_unique<CDspInfo_WaterMarkList>(dataMgr, nullptr, GetWaterMarkList(dataMgr));
  // The plain pointer stays usable after the move because the object itself does not move, only
  // its ownership.
  CDspInfo_WaterMarkList* list = info.get();
  SetDspInfo(std::move(info));
  list->BindFeature(kWatermark);
  list->UpdateFeatureState();
  // This must precede LoadValue: a rebuild can shift the entries, and the current index has to be
  // found among the final ones. BuildItems comes last for the same reason.
  list->UpdateOptionStates();
  list->LoadValue();
  BuildItems();
  return 0;
}

std::u16string CMenuItems_Watermark::GetItemText(unsigned index) {
  CDspInfo* info = GetDspInfo();
  // Entry 0 is not a user's watermark name and takes the base class's text unchanged.
  if (!info || index == 0) return CMenuItems::GetItemText(index);
  std::u16string text;
  for (char16_t c : info->GetOptionDisplayName(index)) {
    text += c;
    if (c == u'&') text += u'&';
  }
  return text;
}

CMenuAction_NewWM::CMenuAction_NewWM(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog,
                                     std::string layoutName, UINT firstCommandId)
    : CMenuAction(context, dataMgr, dialog, std::move(layoutName), firstCommandId) {}

CWaterMarkList* CMenuAction_NewWM::List() {
  if (!list_) list_ = GetWaterMarkList(GetDataMgr());
  return list_;
}

CMenuAction_NewWM::~CMenuAction_NewWM() = default;

bool CMenuAction_NewWM::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  IDataMgr_UI* dataMgr = GetDataMgr();
  CWaterMarkList* list = List();
  if (!list || !dataMgr) return false;
  // A refused start still counts as handled, because the user has already seen message 29. The
  // base command runs only after "IsNewWatermark" has been set.
  return !PrepareNewWatermark(dataMgr, list, GetDlgWindow()) || CMenuAction::OnMenuCommand(commandId);
}

UINT CMenuAction_NewWM::GetItemState() {
  int state = GetDspState();
  // State 6 is the dimmed one, and a missing permission overrides whatever state the display info
  // gave. Without a context the permission is not tested.
  if (CSystemUIInfo* context = GetContext(); context && !context->Permission()) state = 6;
  return StateToMenuState(state);
}

CMenuAction_EditWM::~CMenuAction_EditWM() = default;

bool CMenuAction_EditWM::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  // Set before the base command, since the editor reads it on opening to decide between fresh
  // defaults and the current settings.
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->SetValue("IsNewWatermark", "False");
  return CMenuAction::OnMenuCommand(commandId);
}

CMenuAction_DelWM::~CMenuAction_DelWM() = default;

bool CMenuAction_DelWM::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  IDataMgr_UI* dataMgr = GetDataMgr();
  CWaterMarkList* list = List();
  if (!dataMgr || !list) return false;
  // S_FALSE passes SUCCEEDED, so a declined question is a handled command; only a failed delete
  // returns false.
  return SUCCEEDED(AskAndDeleteWatermark(dataMgr, list, GetDlgWindow()));
}

UINT CMenuAction_DelWM::GetItemState() {
  int state = GetDspState();
  // With none chosen, or a predefined one (the description's own), there is nothing of the user's to delete.
  if (state != 6 && state != 7 && IsNoUserWatermarkChosen(GetDataMgr(), List())) state = 6;
  if (CSystemUIInfo* context = GetContext(); context && !context->Permission()) state = 6;
  return StateToMenuState(state);
}

// ---- the summary

LRESULT CEditBox_WatermarkSummary::UpdateFromDspInfo(CMsgInfo*) {
  if (GetStateFlags() & kCtrlBindingChanged) UpdateText();
  // The summary's own window procedure (its menu, F1 and hot keys) hangs on the edit box's.
  SubclassWindow();
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string text = CurrentWatermarkName(dataMgr);
  if (text.empty()) text = NoWatermarkName(dataMgr);
  if (HWND window = GetCtrlWindow()) {
    // GetWindowTextW counts the terminator in the buffer size but not in its result, hence one
    // unit more here and the resize to the returned length.
    std::u16string shown(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    shown.resize(static_cast<std::size_t>(GetWindowTextW(window, shown.data(), static_cast<int>(shown.size()))));
    // Written only on a difference, so repeated updates leave an unchanged box alone.
    if (shown != text) SetWindowTextW(window, text.c_str());
  }
  ShowByCurrentState();
  return 0;
}

std::string CEditBox_WatermarkSummary::GetSummaryMenuName() {
  // An empty result means no menu. The button is tested only when the layout gives a resource id
  // for it; with id 0 the menu name is returned straight away.
  if (const UINT id = LayoutResourceID(GetDataMgr(), "BTN_T006_Watermark", "Resource")) {
    HWND button = GetDlgItem(GetDlgWindow(), static_cast<int>(id));
    if (!button || !IsWindowEnabled(button)) return {};
  }
  return "MN_SelectWatermark";
}

// ---- the list's operations

bool PrepareNewWatermark(IDataMgr_UI* dataMgr, CWaterMarkList* list, HWND owner) {
  if (!dataMgr || !list) return false;
  // The test uses the total capacity, with 4 of 5 places taken still leaving room, while the
  // message names the user's share.
  if (list->GetCount() < list->GetCapacity(dataMgr)) {
    dataMgr->SetValue("IsNewWatermark", "True");
    return true;
  }
  CCstMessage_29(dataMgr, StringResourceLibrary(dataMgr), owner, kWatermark, list->GetUserCapacity(dataMgr)).Show();
  return false;
}

HRESULT AskAndDeleteWatermark(IDataMgr_UI* dataMgr, CWaterMarkList* list, HWND owner) {
  if (!dataMgr || !list) return E_FAIL;
  CCstMessage_36 question(dataMgr, StringResourceLibrary(dataMgr), owner, kWmName);
  if (question.Show() != kAnswerOk) return S_FALSE;
  // The name is read after the question has been answered, so the delete applies to the watermark
  // current at that moment.
  return list->Delete(dataMgr, CurrentWatermarkName(dataMgr));
}

bool IsNoUserWatermarkChosen(IDataMgr_UI* dataMgr, CWaterMarkList* list) {
  const std::u16string name = CurrentWatermarkName(dataMgr);
  // Without a list only the empty name can be recognised.
  return name.empty() || (list && list->IsPreDefined(name));
}

// ---- activation

void SetWatermarkPreviewDefaults(IDataMgr_UI* dataMgr) {
  if (!dataMgr) return;
  std::vector<std::string> defaults;
  if (dataMgr->GetFeatureKeyword("wmPreviewInColor", "DefaultOption", defaults) == S_OK && !defaults.empty())
    dataMgr->SetValue("wmPreviewInColor", defaults.front());
  std::string value;
  // Each value is copied only if it could be read; otherwise the preview setting keeps what it
  // had.
  if (dataMgr->GetValue("PaperSize", value) == S_OK) dataMgr->SetValue("wmPreviewPaperSize", value);
  if (dataMgr->GetValue("Orientation", value) == S_OK) dataMgr->SetValue("wmPreviewOrientation", value);
}

void ReconcileCurrentWatermark(IDataMgr_UI* dataMgr, HWND owner) {
  const std::u16string name = CurrentWatermarkName(dataMgr);
  CWaterMarkList* list = GetWaterMarkList(dataMgr);
  if (name.empty() || !list) return;
  const std::u16string library = StringResourceLibrary(dataMgr);
  if (list->Exists(name)) {
    // An unchanged watermark ends here without a question, which matters because this runs at
    // every tab activation.
    if (!list->IsModified(dataMgr)) return;
    CCstMessage_31 question(dataMgr, library, owner);
    // The flag is false for an OK and true for any other answer.
    list->SyncUserWatermark(dataMgr, question.Show() != kAnswerOk);
    return;
  }
  // Saved first: the user is told it joined the list only once it has (a name too long for the store,
  // a failed write or a list filled meanwhile all end in the reset).
  CCstMessage_32 notice(dataMgr, library, owner);
  // The capacity test comes first, so a full list never reaches Save. Only S_OK counts as saved;
  // other success codes also lead to the reset.
  if (list->GetCount() < list->GetCapacity(dataMgr) && list->Save(dataMgr, name) == S_OK) {
    notice.ShowWithArgs(kSavedTitle, kSavedText);
  } else {
    notice.ShowWithArgs(kResetTitle, kResetText);
    list->Load(dataMgr, {});
  }
}

// ---- registration

void RegisterWatermarkClasses() {
  const std::pair<std::string_view, MenuMaker> menus[] = {
      {"CMenuItems_Watermark", &MakeMenuEntry<CMenuItems_Watermark>},
      {"CMenuAction_NewWM", &MakeMenuEntry<CMenuAction_NewWM>},
      {"CMenuAction_EditWM", &MakeMenuEntry<CMenuAction_EditWM>},
      {"CMenuAction_DelWM", &MakeMenuEntry<CMenuAction_DelWM>},
  };
  // The keys are plain strings, so renaming a class does not rename its entry in the table.
  for (const auto& [name, maker] : menus) RegisterMenuMaker(name, maker);
  RegisterControlMaker("CEditBox_WatermarkSummary", &MakePlain<CEditBox_WatermarkSummary>);
}

}  // namespace Qvpf
