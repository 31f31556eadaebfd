/*
 * Runs the dialog that edits the saved settings. The dialog owns the working list and passes its
 * address through the control context, so the list box, buttons and text boxes all act on the same
 * entries. A control changes the list and posts an update, after which the others read their text,
 * selection and state from it again. Leaving a text box or pressing OK checks what was typed
 * before it enters the list. OK only marks the dialog as confirmed; the store is written when the
 * dialog object is destroyed.
 */
#include "ui/dialogs/favorite_edit_dialog.h"

#include <algorithm>
#include <utility>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_convert.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_items.h"
#include "platform/user/list_box.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/favorite_file_flow.h"
#include "ui/dialogs/favorite_selector.h"

namespace Qvpf {

namespace {

constexpr char kNameFeature[] = "FavoriteNameEdit";
constexpr char kFavoritesFeature[] = "Favorites";
constexpr char kUserLimitFeature[] = "SelectFavoriteName";
constexpr char kSelectedName[] = "FavoriteCurrentSelName";
constexpr char kNameBoxLayout[] = "EDT_D048_FavoriteNameEdit";

// The range from tab to carriage return also covers line feed, vertical tab and form feed; U+3000
// is the full-width space.
bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u3000'; }

// The limit is the number of options the feature offers. A failed query gives 0, and as any count
// is at least 0, importing is then disabled.
std::size_t UserEntryLimit(IDataMgr_UI* dataMgr) {
  std::vector<std::string> options;
  if (!dataMgr || dataMgr->EnumOptions(kUserLimitFeature, options, 0) != S_OK) return 0;
  return options.size();
}

void ShowNameInUseMessage(IDataMgr_UI* dataMgr, HWND owner, const std::u16string& name) {
  CCstMessage_57(dataMgr, StringResourceLibrary(dataMgr), owner, kFavoritesFeature, name).Show();
}

}  // namespace

// The casts are unchecked: the context must be a CFavoriteDlgContext whose firstObject is the
// cache, as the CDlgEditSetting constructor sets it up. The dialog keeps ownership.
CFavoriteDataCache* FavoriteCacheOf(void* controlContext) {
  auto* context = static_cast<CFavoriteDlgContext*>(controlContext);
  return context ? static_cast<CFavoriteDataCache*>(context->firstObject) : nullptr;
}

// ---- the state rules

int CCstHandler_EditSetting::GetFeatureState(const std::string& feature) {
  // The rules of the list come first and can only dim a control; what they let through is left to
  // the wrapped handler. Without a cache only that handler decides.
  if (cache_) {
    // An empty list has no entry to name, comment, delete or export: its boxes must not hold OK back.
    const bool fixed = !cache_->Current() || cache_->IsCurrentPredefined();
    if ((feature == kNameFeature || feature == "FavoriteCommentEdit" || feature == "FavoriteDelete" ||
         feature == "OpenFavoriteFileSave") &&
        fixed)
      return kCstLevelDimout;
    // Reaching the limit is enough: with 5 options and 5 user entries nothing more can be
    // imported. Predefined entries do not count.
    if (feature == "OpenFavoriteFileRead" && cache_->UserEntryCount() >= UserEntryLimit(dataMgr_))
      return kCstLevelDimout;
    if (feature == "FavoriteUp" && !cache_->CanMoveUp()) return kCstLevelDimout;
    if (feature == "FavoriteDown" && !cache_->CanMoveDown()) return kCstLevelDimout;
  }
  return GetInner() ? CCstHandler_Override::GetFeatureState(feature) : 0;
}

// ---- the controls' common part

template <class Base>
bool CFavoriteEditControl<Base>::Initialize(CToolTip* toolTip) {
  // An existing info object means the work is done; a second pass would replace the handler that
  // object was given.
  if (this->HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = this->GetDataMgr();
  if (!dataMgr) return false;
  // The control owns this handler and hands out a bare pointer below, so it has to live as long as
  // the info object uses it.
  handler_ = std::make_unique<CCstHandler_EditSetting>(dataMgr->GetCstHandler(), dataMgr, cache_);
  this->SetDspInfo(MakeDspInfo(this->LayoutFeature(), handler_.get()));
  if (toolTip && this->GetCtrlWindow()) toolTip->AddToolCallback(this->GetCtrlWindow());
  if (this->IsFeatureAvailable()) return true;
  this->ShowByState(7, nullptr);
  return false;
}

template <class Base>
std::unique_ptr<CDspInfo> CFavoriteEditControl<Base>::MakeDspInfo(const std::string& feature, ICstHandler* handler) {
  // The general case, by layout feature. The list and both text boxes make their own info objects
  // instead, because their values come from the cache.
  return std::unique_ptr<CDspInfo>(CreateDspInfo(this->GetDataMgr(), feature, handler));
}

// ---- the list

bool CDspInfo_SelectFavoriteList::LoadOptions(std::vector<DspOptionEntry>& options) {
  options.clear();
  if (!cache_) return true;
  // One option per entry in list order, duplicates included, so an option's index is also the
  // entry's index in the cache. LoadValue and ApplySelection rely on this.
  for (const auto& name : cache_->EntryNames()) options.push_back({WideToUtf8(name), name, 0});
  return true;
}

bool CDspInfo_SelectFavoriteList::LoadValue() {
  // An index outside the loaded options falls back to 0. The return value tells whether the
  // selection differs from the one held before.
  const unsigned index =
      cache_ && cache_->CurrentIndex() < options_.size() ? static_cast<unsigned>(cache_->CurrentIndex()) : 0;
  if (index == current_) return false;
  current_ = index;
  return true;
}

std::unique_ptr<CDspInfo> CListBox_FavoriteList::MakeDspInfo(const std::string&, ICstHandler* handler) {
  return std::make_unique<CDspInfo_SelectFavoriteList>(GetDataMgr(), handler, cache_);
}

LRESULT CListBox_FavoriteList::ApplySelection(CMsgInfo* message) {
  const LRESULT position = GetCtrlWindow() ? SendMessageW(GetCtrlWindow(), LB_GETCURSEL, 0, 0) : LB_ERR;
  // No pick (-1) or a stale one changes nothing.
  if (!cache_ || position < 0 || static_cast<std::size_t>(position) >= cache_->Count()) return 1;
  cache_->SetCurrentIndex(static_cast<std::size_t>(position));
  // The other controls show the current entry as well, so they have to be refreshed after a new
  // pick.
  if (message) message->PostUpdate();
  return 1;
}

void CListBox_FavoriteList::UpdateState() {
  CListBox::UpdateState();
  // Checked on each update because imports and deletions change the number of entries.
  ShowScrollBarWhenNeeded();
}

void CListBox_FavoriteList::ShowScrollBarWhenNeeded() {
  HWND list = GetCtrlWindow();
  if (!list || !cache_ || lineHeight_ <= 0) return;
  RECT client{};
  GetClientRect(list, &client);
  const long visible = (client.bottom - client.top) / lineHeight_;
  // Only whole lines count as visible: a client height of 60 with lines of 16 shows 3, so the bar
  // appears from the fourth entry on.
  ShowScrollBar(list, SB_VERT, static_cast<long>(cache_->Count()) > visible);
}

void CListBox_FavoriteList::SetItemHeights(HDC dc) {
  HWND list = GetCtrlWindow();
  if (!list || !dc) return;
  if (lineHeight_ <= 0) {
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics)) return;
    // Measured once and then kept. The minimum of 1 keeps the value usable as a divisor in
    // ShowScrollBarWhenNeeded, which does nothing until a height is known.
    lineHeight_ = std::max(1, LineHeight(metrics.tmHeight, GetDeviceCaps(dc, LOGPIXELSY)));
  }
  SendMessageW(list, LB_SETITEMHEIGHT, 0, lineHeight_);
}

std::u16string CListBox_FavoriteList::ItemText(unsigned index) {
  const SavedSettingEntry* entry = cache_ ? cache_->EntryAt(index) : nullptr;
  return entry ? entry->name : std::u16string();
}

void CListBox_FavoriteList::DrawItemIcon(DRAWITEMSTRUCT& item) {
  const SavedSettingEntry* entry = cache_ ? cache_->EntryAt(item.itemID) : nullptr;
  if (!entry) return;
  // Judged by the stored name and only for stored entries, so an imported entry named like a
  // predefined one is not drawn as predefined, and a rename in the list does not change the
  // result.
  const bool predefined = entry->inStore && cache_->IsPredefined(entry->storedName);
  const UINT id = FavoriteIconId(GetDataMgr(), cache_->Store(), entry->storedName, predefined);
  // The small size: the text starts right after the small-icon width.
  DrawFavoriteIcon(GetDataMgr(), id, item.hDC, item.rcItem.left - 2, item.rcItem.top - 2, true);
}

void CListBox_FavoriteList::DrawItemText(DRAWITEMSTRUCT& item) {
  const SavedSettingEntry* entry = cache_ ? cache_->EntryAt(item.itemID) : nullptr;
  if (!entry) return;
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  rect.left = GetSystemMetrics(SM_CXSMICON) + 1;
  // DT_NOPREFIX draws an ampersand as it is; without it "R&D" would lose the sign and get an
  // underlined D.
  DrawTextW(item.hDC, entry->name.c_str(), static_cast<int>(entry->name.size()), &rect,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(item.hDC, oldMode);
}

// ---- the buttons

LRESULT CButton_FavoriteAction::OnCommand(CMsgInfo* message) {
  // The high word of WParam carries the notification code; anything but a click is left unhandled
  // with 0.
  if (!message || HIWORD(static_cast<DWORD>(message->WParam())) != BN_CLICKED) return 0;
  // The state is asked again at the click, so an action that the rules dim is swallowed instead of
  // run.
  if (!cache_ || GetDspState() != 0) return 1;
  RunAction(message);
  message->PostUpdate();
  return 1;
}

void CButton_FavoriteAction::UpdateState() {
  CButton::UpdateState();
  HWND button = GetCtrlWindow();
  // A disabled window that keeps the focus leaves the keyboard without a target. This happens, for
  // example, when Up brings the entry to the top and dims its own button.
  if (button && GetFocus() == button && !IsWindowEnabled(button))
    if (HWND next = GetNextDlgTabItem(GetDlgWindow(), button, FALSE)) SetFocus(next);
}

namespace {

// An entry named like an earlier one stays where it is until it has a name of its own.
bool MayMove(CFavoriteDataCache& cache, HWND button) {
  // IndexOf finds the first entry of that name. For A, B, A with the third entry current it gives
  // 0 instead of 2, so the move is refused; the first A may move.
  if (cache.IndexOf(cache.CurrentName()) == cache.CurrentIndex()) return true;
  if (button) SetFocus(button);
  return false;
}

}  // namespace

void CButton_FavoriteUp::RunAction(CMsgInfo*) {
  if (MayMove(*cache_, GetCtrlWindow())) cache_->MoveUp();
}

void CButton_FavoriteDown::RunAction(CMsgInfo*) {
  if (MayMove(*cache_, GetCtrlWindow())) cache_->MoveDown();
}

void CButton_FavoriteDelete::RunAction(CMsgInfo*) {
  if (cache_->IsCurrentPredefined()) return;
  // Asked about the entry as the list holds it: a setting's copy may be cut to that setting's limits.
  CCstMessage_36 question(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow(), kSelectedName);
  // Nothing but IDOK deletes. A confirmed deletion goes to the store at once, so cancelling the
  // dialog later does not bring the entry back.
  if (question.ShowFor(cache_->CurrentName()) == IDOK) cache_->DeleteCurrent();
}

void CButton_OpenFavoriteFileSave::RunAction(CMsgInfo*) {
  if (cache_->IsCurrentPredefined()) return;
  // The flow works on the cache through its list interface, so edited names and comments are
  // exported as the dialog shows them, before any commit.
  CFavoriteFileFlow flow(GetDataMgr(), GetDlgWindow(), cache_->Store(), *cache_);
  flow.ExportWithDialog();
}

void CButton_FavoriteFileRead::RunAction(CMsgInfo*) {
  // The same limit as in GetFeatureState, tested again before the file dialog opens.
  if (cache_->UserEntryCount() >= UserEntryLimit(GetDataMgr())) return;
  CFavoriteFileFlow flow(GetDataMgr(), GetDlgWindow(), cache_->Store(), *cache_);
  flow.ImportWithDialog();
}

// ---- the name box

bool CDspInfo_FavoriteEntryText::Hold(const std::u16string& text) {
  // Tells the caller whether the text changed; an equal text is not set again.
  if (GetText() == text) return false;
  SetText(text);
  return true;
}

bool CDspInfo_FavoriteNameEdit::LoadValue() {
  const std::u16string name = cache_ ? cache_->CurrentName() : std::u16string();
  std::u16string model;
  // The name is mirrored into the setting of this feature as well. It is written when it differs
  // or cannot be read, which spares a write on every refresh.
  if (dataMgr_ && (dataMgr_->GetCurrentOptionW(GetFeatureName(), model) != S_OK || model != name))
    SetTextValue(dataMgr_, GetFeatureName(), name);
  return Hold(name);
}

std::unique_ptr<CDspInfo> CEditBox_SettingName::MakeDspInfo(const std::string&, ICstHandler* handler) {
  return std::make_unique<CDspInfo_FavoriteNameEdit>(GetDataMgr(), handler, cache_);
}

bool CEditBox_SettingName::IsValidText(const std::u16string& text) {
  if (!CEditBoxMBCS::IsValidText(text)) return false;
  // Refuses names made only of white space. An empty text is judged by the base class alone.
  return text.empty() || !std::all_of(text.begin(), text.end(), IsWhiteSpace);
}

bool CEditBox_SettingName::IsOtherEntryName(const std::u16string& text) const {
  if (!cache_) return false;
  // The current entry is skipped, so keeping its own name is no conflict.
  for (std::size_t i = 0; i < cache_->Count(); ++i)
    if (i != cache_->CurrentIndex() && cache_->EntryAt(i)->name == text) return true;
  return false;
}

void CEditBox_SettingName::ShowNameInUse(const std::u16string& text) {
  // The message takes the focus from the box and FocusBack returns it; the flag stays set across
  // both.
  errorShown_ = 1;
  ShowNameInUseMessage(GetDataMgr(), GetDlgWindow(), text);
  FocusBack();
  errorShown_ = 0;
}

void CEditBox_SettingName::FocusName() { FocusBack(); }

LRESULT CEditBox_SettingName::OnEditKillFocus(CMsgInfo* message) {
  if (!cache_ || !cache_->Current() || !ShouldCheckOnKillFocus(message)) return 1;
  std::u16string text;
  GetEditText(text);
  // An unchanged name leaves without any check, so merely passing through the box shows no
  // message.
  if (text == cache_->CurrentName()) return 1;
  if (!IsValidText(text)) {
    errorShown_ = 1;
    // An invalid text is replaced by the entry's name, while a name already in use stays in the
    // box to be corrected.
    SetEditText(cache_->CurrentName());
    ShowInputError();
    FocusBack();
    errorShown_ = 0;
    return 1;
  }
  if (IsOtherEntryName(text)) {
    ShowNameInUse(text);
    return 1;
  }
  cache_->RenameCurrent(text);
  // Brings the info object and the mirrored setting up to the new name before the update is
  // posted.
  if (CDspInfo* info = GetDspInfo()) info->LoadValue();
  if (message) message->PostUpdate();
  return 1;
}

bool CEditBox_SettingName::Validate() {
  // With no entry, or with a box that is not in state 0, there is nothing to check, and true keeps
  // OK from being blocked.
  if (!cache_ || !cache_->Current() || GetDspState() != 0) return true;
  std::u16string text;
  GetEditText(text);
  if (!IsValidText(text)) {
    errorShown_ = 1;
    ShowInputError();
    SetEditText(cache_->CurrentName());
    FocusBack();
    errorShown_ = 0;
    return false;
  }
  if (IsOtherEntryName(text)) {
    ShowNameInUse(text);
    return false;
  }
  cache_->RenameCurrent(text);
  return true;
}

// ---- the comment box

bool CDspInfo_FavoriteCommentEdit::LoadValue() { return Hold(cache_ ? cache_->CurrentComment() : std::u16string()); }

bool CDspInfo_FavoriteCommentEdit::StoreValue() {
  if (!cache_ || !cache_->Current()) return false;
  std::u16string comment = GetText();
  // The limit counts bytes in the device's code page, not characters: a limit of 10 holds five
  // characters of two bytes each. The cut comes before the comparison, so typing beyond the limit
  // alone is no change.
  if (GetMaxLength() != 0)
    TruncateToByteLength(comment, GetDeviceCodePage(dataMgr_ ? dataMgr_->GetModelMgr() : nullptr), GetMaxLength());
  if (comment == cache_->CurrentComment()) return false;
  cache_->SetCurrentComment(comment);
  // The cut text goes back into the info object, so that it holds the same comment as the list.
  SetText(comment);
  return true;
}

std::unique_ptr<CDspInfo> CEditBox_CommentEdit::MakeDspInfo(const std::string&, ICstHandler* handler) {
  return std::make_unique<CDspInfo_FavoriteCommentEdit>(GetDataMgr(), handler, cache_);
}

LRESULT CEditBox_CommentEdit::OnEditKillFocus(CMsgInfo* message) {
  // Taken anew each time, because another entry may have become current since the last check.
  remembered_ = cache_ ? cache_->CurrentComment() : std::u16string();
  return KillFocusWithRules(message, remembered_);
}

bool CEditBox_CommentEdit::Validate() {
  remembered_ = cache_ ? cache_->CurrentComment() : std::u16string();
  return ValidateWithRules(remembered_);
}

// ---- the dialog

CDlgEditSetting::CDlgEditSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspDlg(context, dataMgr, std::move(layoutName), mayModify), cache_(dataMgr) {
  // Loaded before the context is handed on, so controls that get the cache through it find the
  // entries in place.
  cache_.Load();
  controlContext_.firstObject = &cache_;
  SetControlContext(&controlContext_);
}

CDlgEditSetting::~CDlgEditSetting() {
  // The only place where the edited list is written. Until the dialog object is destroyed the
  // store holds the old names and order; without a confirmation the edits are dropped.
  if (confirmed_) cache_.Commit();
  confirmed_ = false;
}

// Null when the layout has no such control or it is of another class; OnOK copes with both.
CEditBox_SettingName* CDlgEditSetting::NameBox() {
  for (const auto& control : Controls())
    if (control && control->GetLayoutName() == kNameBoxLayout)
      return dynamic_cast<CEditBox_SettingName*>(control.get());
  return nullptr;
}

LRESULT CDlgEditSetting::OnOK(CMsgInfo* message) {
  // Runs first so that text still in the boxes is checked and taken over before the whole list is
  // examined.
  if (!Validate()) return 0;
  CEditBox_SettingName* nameBox = NameBox();
  // The boxes check only the current entry, while an import may have brought a duplicate
  // elsewhere. Without a name box only the rules of the cache apply.
  const std::size_t bad = cache_.FirstUnwritableName(
      [nameBox](const std::u16string& name) { return !nameBox || nameBox->IsValidText(name); });
  if (bad != cache_.Count()) {
    // The offending entry is selected and shown before the message, so the user sees which one it
    // concerns and can type a new name at once.
    cache_.SetCurrentIndex(bad);
    RefreshControls(message);
    ShowNameInUseMessage(dataMgr_, window_, cache_.CurrentName());
    if (nameBox) nameBox->FocusName();
    return 0;
  }
  confirmed_ = true;
  EndDialog(window_, IDOK);
  return 0;
}

// ---- registration

namespace {

template <class T>
std::unique_ptr<CCtrlBase> MakeFavoriteButton(const CtrlCatalogueEntry&, const NamedCtrlArgs& a) {
  // The buttons are built from separate arguments, with the control context last, from which the
  // shared cache can be reached.
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, a.controlContext);
}

}  // namespace

void RegisterFavoriteEditClasses() {
  // The texts are the lookup keys, so renaming a class in C++ does not change the name it is
  // registered under.
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CListBox_FavoriteList", &MakeWithControlContext<CListBox_FavoriteList>},
      {"CEditBox_SettingName", &MakeWithControlContext<CEditBox_SettingName>},
      {"CEditBox_CommentEdit", &MakeWithControlContext<CEditBox_CommentEdit>},
      {"CButton_FavoriteUp", &MakeFavoriteButton<CButton_FavoriteUp>},
      {"CButton_FavoriteDown", &MakeFavoriteButton<CButton_FavoriteDown>},
      {"CButton_FavoriteDelete", &MakeFavoriteButton<CButton_FavoriteDelete>},
      {"CButton_OpenFavoriteFileSave", &MakeFavoriteButton<CButton_OpenFavoriteFileSave>},
      {"CButton_FavoriteFileRead", &MakeFavoriteButton<CButton_FavoriteFileRead>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  RegisterDlgMaker("DLG_D048_EditSetting", &MakeDisplay<CDspDlg, CDlgEditSetting>);
}

}  // namespace Qvpf
